# libmpv loaded on first use.
fc_add_test(audio_mpv_library_test SOURCES mpv_library_test.cpp LIBS fc_audio)
