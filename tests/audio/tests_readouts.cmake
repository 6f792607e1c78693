# The playback readouts' rules and the keep-awake count.
fc_add_test(audio_playback_readouts_test SOURCES playback_readouts_test.cpp LIBS fc_audio)
