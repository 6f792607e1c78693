# The peer's room model: rooms, queue and transport commands, hello refusals and restarts.
target_sources(fc_test_peer PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/room_model.h ${CMAKE_CURRENT_LIST_DIR}/room_model.cpp)
