# Queue uploads: POST /api/queue-upload puts the song into a room of the room model.
target_sources(fc_test_peer PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/queue_uploads.h ${CMAKE_CURRENT_LIST_DIR}/queue_uploads.cpp)
