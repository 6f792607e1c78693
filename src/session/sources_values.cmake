# The values derived from the session state and the server address (REST credentials and services,
# master flag, server answers, crash uploader settings, theme colour).
target_sources(fc_session PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/rest_auth.h ${CMAKE_CURRENT_LIST_DIR}/rest_auth.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session_values.h ${CMAKE_CURRENT_LIST_DIR}/session_values.cpp)
