# The session controller: lifecycle, dispatch, liveness, rooms and commands.
target_sources(fc_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/connection_controller.h
  ${CMAKE_CURRENT_LIST_DIR}/connection_lifecycle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connection_dispatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connection_liveness.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connection_rooms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connection_commands.cpp)
