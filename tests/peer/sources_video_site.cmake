# The video site's own watch and account pages, for watch mode and the site's sign-in window.
target_sources(fc_test_peer PRIVATE ${CMAKE_CURRENT_LIST_DIR}/video_site.h ${CMAKE_CURRENT_LIST_DIR}/video_site.cpp)
