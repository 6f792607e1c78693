# The WebSocket client of the room session.
target_sources(fc_session PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ws_client.h ${CMAKE_CURRENT_LIST_DIR}/ws_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ws_client_factory.h)
