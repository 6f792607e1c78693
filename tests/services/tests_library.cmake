# The library and playlists REST services against the test peer's library model.
fc_add_test(services_library_api_test SOURCES library_api_test.cpp task_probe.h LIBS fc_services fc_test_peer)
