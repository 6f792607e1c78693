# The start-up status view: session status, development sign-in, create or join a room, the room.
target_sources(fc_screens PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/startup/status_view.h ${CMAKE_CURRENT_LIST_DIR}/startup/status_view.cpp)
