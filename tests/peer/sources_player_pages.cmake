# The server's player pages (fake video and Apple Music pages that connect back to the peer) and the
# relay of the bridges' playback commands to them; the scripted page client unit tests drive instead.
target_sources(fc_test_peer PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/player_pages.h ${CMAKE_CURRENT_LIST_DIR}/player_pages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_client.h ${CMAKE_CURRENT_LIST_DIR}/page_client.cpp)
