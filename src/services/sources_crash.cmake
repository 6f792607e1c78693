# Crash capture and reporting: the process-wide reporter, the batching uploader and the hooks that
# feed them (event handler exceptions, Qt messages, terminate, the start-up body).
target_sources(fc_services PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pending_crash_report.h ${CMAKE_CURRENT_LIST_DIR}/pending_crash_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crash_reporter.h ${CMAKE_CURRENT_LIST_DIR}/crash_reporter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crash_report_uploader.h ${CMAKE_CURRENT_LIST_DIR}/crash_report_uploader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crash_reporting.h ${CMAKE_CURRENT_LIST_DIR}/crash_reporting.cpp)
