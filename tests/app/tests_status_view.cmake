fc_add_test(app_status_view_test WIDGETS SOURCES status_view_test.cpp LIBS fc_app fc_test_peer)
