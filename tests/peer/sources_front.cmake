# One port for both halves of the test peer (the development server's front), and the "hello"
# answer that accepts the sign-in routes' session tokens.
target_sources(fc_test_peer PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/one_port_front.h ${CMAKE_CURRENT_LIST_DIR}/one_port_front.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session_token_hello.h ${CMAKE_CURRENT_LIST_DIR}/session_token_hello.cpp)
