# The Apple Music driver against the test peer's relay on virtual time.
fc_add_test(audio_apple_music_driver_test SOURCES apple_music_driver_test.cpp apple_fixture.h youtube_fixture.h player_fixture.h
  playback_doubles.h LIBS fc_audio fc_test_peer)
# The player's Apple Music songs on their page or as their video, against the test peer.
fc_add_test(audio_player_apple_music_test SOURCES player_apple_music_test.cpp apple_fixture.h youtube_fixture.h
  player_fixture.h playback_doubles.h LIBS fc_audio fc_test_peer)
