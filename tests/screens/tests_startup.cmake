# The start-up status view against the test peer.
fc_add_test(screens_status_view_test WIDGETS SOURCES startup/status_view_test.cpp LIBS fc_app fc_test_peer)
