# The player controller's queue advance by playback mode, transport (toggle, scrub, de-clicked
# seeks) and speed (stream, glide, echo, clamp and snap), against the test peer on virtual time.
fc_add_test(audio_player_queue_transport_test SOURCES player_queue_transport_test.cpp player_fixture.h playback_doubles.h
  LIBS fc_audio fc_test_peer)
