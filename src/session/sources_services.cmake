# Server address, device id, the saved session and the values derived from the session state
# (REST credentials and services, master flag, server answers, crash uploader settings, theme).
target_sources(fc_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/connection_state.h ${CMAKE_CURRENT_LIST_DIR}/connection_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/async_value.h
  ${CMAKE_CURRENT_LIST_DIR}/server_url_notifier.h ${CMAKE_CURRENT_LIST_DIR}/server_url_notifier.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_id.h ${CMAKE_CURRENT_LIST_DIR}/device_id.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rest_auth.h ${CMAKE_CURRENT_LIST_DIR}/rest_auth.cpp
  ${CMAKE_CURRENT_LIST_DIR}/initial_session.h ${CMAKE_CURRENT_LIST_DIR}/initial_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ws_client_factory.h
  ${CMAKE_CURRENT_LIST_DIR}/session_services.h ${CMAKE_CURRENT_LIST_DIR}/session_services.cpp)
