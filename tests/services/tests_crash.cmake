# Crash capture and reporting. The binary brings its own main(): it runs under the client's
# exception-reporting application class instead of a plain QCoreApplication.
fc_add_test(services_crash_test
  SOURCES crash_test_main.cpp crash_test_support.h crash_report_uploader_test.cpp crash_reporting_test.cpp
  LIBS fc_services fc_test_peer)
