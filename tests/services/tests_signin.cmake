# Sign-in and the stored session, against the test peer's sign-in routes and the test browser.
fc_add_test(services_auth_test SOURCES auth_service_test.cpp task_probe.h LIBS fc_services fc_test_peer)
