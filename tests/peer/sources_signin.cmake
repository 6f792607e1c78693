# The sign-in routes of the test peer's HTTP half, and the test browser that follows the browser
# sign-in to the client's loopback callback.
target_sources(fc_test_peer PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/signin_routes.h ${CMAKE_CURRENT_LIST_DIR}/signin_routes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_browser.h ${CMAKE_CURRENT_LIST_DIR}/test_browser.cpp)
