# The plan services, and the sharing, account and voice services, against the test peer's models.
fc_add_test(services_plan_apis_test SOURCES plan_apis_test.cpp task_probe.h LIBS fc_services fc_test_peer)
fc_add_test(services_account_services_test SOURCES account_services_test.cpp task_probe.h LIBS fc_services fc_test_peer)
