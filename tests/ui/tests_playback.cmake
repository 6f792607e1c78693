# Playback controls and readouts: the playback keys through a shown window, the desktop's
# media-player interface and the display keep-awake on a private session bus, the tempo readout,
# beat pulse and waveform scrub row (rendered to PNG).
fc_add_test(ui_playback_shortcuts_test WIDGETS SOURCES playback/playback_shortcuts_test.cpp
  playback/fake_playback_actions.h LIBS fc_ui)
target_include_directories(ui_playback_shortcuts_test PRIVATE ${CMAKE_SOURCE_DIR}/tests)
fc_add_test(ui_mpris_test SOURCES playback/mpris_test.cpp playback/fake_playback_actions.h LIBS fc_ui fc_test_peer)
fc_add_test(ui_keep_awake_test WIDGETS SOURCES playback/keep_awake_test.cpp LIBS fc_ui fc_test_peer)
fc_add_test(ui_playback_readouts_test WIDGETS SOURCES playback/readouts_test.cpp LIBS fc_ui)
fc_add_test(ui_waveform_scrub_test WIDGETS SOURCES playback/waveform_scrub_test.cpp LIBS fc_ui fc_test_peer)
