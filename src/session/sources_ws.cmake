# The WebSocket client of the room session.
target_sources(fc_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ws_client.h ${CMAKE_CURRENT_LIST_DIR}/ws_client.cpp)
