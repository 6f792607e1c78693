# The theme: palette from the seed colour, and the brand visuals of each song kind.
target_sources(fc_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/theme/app_theme.h ${CMAKE_CURRENT_LIST_DIR}/theme/app_theme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/theme/brand.h ${CMAKE_CURRENT_LIST_DIR}/theme/brand.cpp)
