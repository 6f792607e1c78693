# The HTTP half of the test peer: REST routes on a plain TCP listener (late, hanging and dropped
# answers; recorded requests and multipart parts).
target_sources(fc_test_peer PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/http_server.h ${CMAKE_CURRENT_LIST_DIR}/http_server.cpp)
