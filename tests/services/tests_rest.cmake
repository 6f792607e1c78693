# The REST client and error texts, bridge tokens and track resolution, application version and
# update check (against the test peer's HTTP half).
fc_add_test(services_api_client_test SOURCES api_client_test.cpp task_probe.h LIBS fc_services fc_test_peer)
fc_add_test(services_humanize_error_test SOURCES humanize_error_test.cpp LIBS fc_services)
fc_add_test(services_bridge_tokens_test SOURCES bridge_tokens_test.cpp task_probe.h LIBS fc_services fc_test_peer)
fc_add_test(services_app_update_test SOURCES app_update_test.cpp task_probe.h LIBS fc_services fc_test_peer)
