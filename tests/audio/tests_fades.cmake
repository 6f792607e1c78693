# Fades and count-ins: the pure rules and the beep player; the controller's fades, crossfades and
# count-ins against the test peer on fake decks; the fade and the count-in rendered through libmpv.
fc_add_test(audio_fades_test SOURCES fades_test.cpp playback_doubles.h LIBS fc_audio)
fc_add_test(audio_player_fades_test SOURCES player_fades_test.cpp player_fixture.h playback_doubles.h
  LIBS fc_audio fc_test_peer)
fc_add_test(audio_fades_sound_test SOURCES fades_sound_test.cpp player_fixture.h wav_fixture.h LIBS fc_audio fc_test_peer)
