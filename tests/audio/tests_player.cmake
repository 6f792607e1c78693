# The player controller with two devices in one room of the test peer, on virtual time and fake
# decks; and one uploaded song streamed from the peer and rendered by the libmpv deck.
fc_add_test(audio_player_controller_test SOURCES player_controller_test.cpp player_fixture.h playback_doubles.h
  LIBS fc_audio fc_test_peer)
fc_add_test(audio_player_sound_test SOURCES player_sound_test.cpp player_fixture.h wav_fixture.h LIBS fc_audio fc_test_peer)
fc_add_test(audio_transition_fader_test SOURCES transition_fader_test.cpp playback_doubles.h LIBS fc_audio)
