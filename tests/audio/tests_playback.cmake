# The player's state, the engine's seams (the REST client of the moment, the server stream resolver
# against the test peer) and the fake deck the engine's tests play on.
fc_add_test(audio_player_state_test SOURCES player_state_test.cpp queue_fixture.h LIBS fc_audio)
fc_add_test(audio_playback_seams_test SOURCES playback_seams_test.cpp playback_doubles.h queue_fixture.h
  LIBS fc_audio fc_test_peer)
