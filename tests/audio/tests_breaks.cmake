# Clap breaks, break music and the lead-in on the master, against the test peer in virtual time.
fc_add_test(audio_player_breaks_test SOURCES player_breaks_test.cpp player_fixture.h clap_fixture.h playback_doubles.h
  LIBS fc_audio fc_test_peer)
