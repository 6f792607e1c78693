# The video bridge: its driver against the test peer's player pages with the scripted page client on
# virtual time, and the player's streaming songs in a room.
fc_add_test(audio_youtube_driver_test SOURCES youtube_driver_test.cpp youtube_fixture.h player_fixture.h
  playback_doubles.h LIBS fc_audio fc_test_peer)
fc_add_test(audio_player_streaming_test SOURCES player_streaming_test.cpp youtube_fixture.h player_fixture.h
  playback_doubles.h LIBS fc_audio fc_test_peer)
# The served page in a real web view (WebEngine offscreen), once.
find_package(Qt6 REQUIRED COMPONENTS WebEngineWidgets)
fc_add_test(audio_youtube_page_webengine_test WIDGETS SOURCES youtube_page_webengine_test.cpp youtube_fixture.h
  player_fixture.h playback_doubles.h LIBS fc_audio fc_test_peer Qt6::WebEngineWidgets)
# Watch mode: the driver with a recording stand-in for the watch page, on virtual time.
fc_add_test(audio_youtube_watch_mode_test SOURCES youtube_watch_mode_test.cpp youtube_fixture.h player_fixture.h
  playback_doubles.h LIBS fc_audio fc_test_peer)
