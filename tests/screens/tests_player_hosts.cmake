# The hidden player page host in a real web view (WebEngine offscreen) against the test peer's fake
# player page, with the video bridge fixture of the audio tests.
find_package(Qt6 REQUIRED COMPONENTS WebEngineWidgets)
fc_add_test(screens_youtube_player_host_test WIDGETS SOURCES player_hosts/youtube_player_host_test.cpp
  LIBS fc_screens fc_audio fc_test_peer Qt6::WebEngineWidgets)
target_include_directories(screens_youtube_player_host_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/audio)
# The video site's watch page host and sign-in window in a real web view, against the test peer's
# stand-in for the site.
fc_add_test(screens_youtube_watch_host_test WIDGETS SOURCES player_hosts/youtube_watch_host_test.cpp
  LIBS fc_screens fc_audio fc_test_peer Qt6::WebEngineWidgets)
target_include_directories(screens_youtube_watch_host_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/audio)
