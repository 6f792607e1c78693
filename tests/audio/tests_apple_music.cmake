# The Apple Music driver against the test peer's relay on virtual time.
fc_add_test(audio_apple_music_driver_test SOURCES apple_music_driver_test.cpp youtube_fixture.h player_fixture.h
  playback_doubles.h LIBS fc_audio fc_test_peer)
