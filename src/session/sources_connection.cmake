# The connection controller (lifecycle and server messages; the thin command layer) with its
# collaborators (room membership, liveness watch, reconnect policy), and its state value.
target_sources(fc_session PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/connection_state.h ${CMAKE_CURRENT_LIST_DIR}/connection_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connection_controller.h
  ${CMAKE_CURRENT_LIST_DIR}/connection_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connection_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/room_membership.h ${CMAKE_CURRENT_LIST_DIR}/room_membership.cpp
  ${CMAKE_CURRENT_LIST_DIR}/liveness_watch.h ${CMAKE_CURRENT_LIST_DIR}/liveness_watch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reconnect_policy.h ${CMAKE_CURRENT_LIST_DIR}/reconnect_policy.cpp)
