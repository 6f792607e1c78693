# The libmpv deck on generated WAVs: ao=null in real time, ao=pcm rendered and measured.
fc_add_test(audio_mpv_deck_test SOURCES mpv_audio_deck_test.cpp wav_fixture.h LIBS fc_audio fc_test_peer)
