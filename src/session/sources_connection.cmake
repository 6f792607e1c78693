# The connection controller: lifecycle, dispatch, liveness, rooms and commands, and its state value.
target_sources(fc_session PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/connection_state.h ${CMAKE_CURRENT_LIST_DIR}/connection_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connection_controller.h
  ${CMAKE_CURRENT_LIST_DIR}/connection_lifecycle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connection_dispatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connection_liveness.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connection_rooms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connection_commands.cpp)
