# The REST client and error texts, streaming bridge tokens and track resolution, the application
# version and the update check.
fc_units(fc_services api_errors api_client reply_deadline humanize_error bridge_tokens app_version
  app_update_controller)

# The build number that AppVersion appends to the application version ("1.4.2+37"); empty by default.
set(FC_BUILD_NUMBER "" CACHE STRING "Build number appended to the application version")
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/app_version.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "FC_BUILD_NUMBER=\"${FC_BUILD_NUMBER}\"")
