# Blob covers on the HTTP half, scaled to the width asked for (Qt Gui encodes the pictures).
target_sources(fc_test_peer PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cover_routes.h ${CMAKE_CURRENT_LIST_DIR}/cover_routes.cpp)
target_link_libraries(fc_test_peer PUBLIC Qt6::Gui)
