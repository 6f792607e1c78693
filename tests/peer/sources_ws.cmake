# The WebSocket half of the test peer, and the TestPeer facade that owns the peer's halves.
target_sources(fc_test_peer PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ws_server.h ${CMAKE_CURRENT_LIST_DIR}/ws_server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_peer.h ${CMAKE_CURRENT_LIST_DIR}/test_peer.cpp)
