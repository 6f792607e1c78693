# The REST client and error texts, streaming bridge tokens and track resolution, the application
# version and the update check.
target_sources(fc_services PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/api_errors.h ${CMAKE_CURRENT_LIST_DIR}/api_errors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/api_client.h ${CMAKE_CURRENT_LIST_DIR}/api_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reply_deadline.h ${CMAKE_CURRENT_LIST_DIR}/reply_deadline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/humanize_error.h ${CMAKE_CURRENT_LIST_DIR}/humanize_error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bridge_tokens.h ${CMAKE_CURRENT_LIST_DIR}/bridge_tokens.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_version.h ${CMAKE_CURRENT_LIST_DIR}/app_version.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_update_controller.h ${CMAKE_CURRENT_LIST_DIR}/app_update_controller.cpp)

# The build number that AppVersion appends to the application version ("1.4.2+37"); empty by default.
set(FC_BUILD_NUMBER "" CACHE STRING "Build number appended to the application version")
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/app_version.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "FC_BUILD_NUMBER=\"${FC_BUILD_NUMBER}\"")
