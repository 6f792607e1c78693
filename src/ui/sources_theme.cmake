# The theme: palette from the seed colour.
target_sources(fc_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/theme/app_theme.h ${CMAKE_CURRENT_LIST_DIR}/theme/app_theme.cpp)
