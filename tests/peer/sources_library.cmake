# The peer's library and playlist model per user (shared libraries with read or write access).
target_sources(fc_test_peer PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/library_model.h ${CMAKE_CURRENT_LIST_DIR}/library_model.cpp)
