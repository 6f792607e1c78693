# The stall watchdog's actions in the player controller (reload, skip, the stalled report) against the
# test peer on virtual time; and the web-view host epochs' throttled remount.
fc_add_test(audio_player_watchdog_test SOURCES player_watchdog_test.cpp player_fixture.h playback_doubles.h
  LIBS fc_audio fc_test_peer)
fc_add_test(audio_web_view_host_epoch_test SOURCES web_view_host_epoch_test.cpp LIBS fc_audio)
# A streaming song whose page went away: the first strike remounts the player page host.
fc_add_test(audio_player_stream_watchdog_test SOURCES player_stream_watchdog_test.cpp youtube_fixture.h player_fixture.h
  playback_doubles.h LIBS fc_audio fc_test_peer)
