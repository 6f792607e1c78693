# The interface the host implements and the library calls, and the library's entry point.
target_sources(fc_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/host_services.h
  ${CMAKE_CURRENT_LIST_DIR}/app_entry.h)
