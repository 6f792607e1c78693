# The library screen's song selection and the bulk-operation result it settles on.
target_sources(fc_state PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/library_bulk_result.h
  ${CMAKE_CURRENT_LIST_DIR}/library_selection.h ${CMAKE_CURRENT_LIST_DIR}/library_selection.cpp
)
