# Library helpers: search scoring, join codes and member labels, song names and sort orders,
# dance names and folder matching, dance sorting, the dropped-folder walk.
target_sources(fc_util PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/fuzzy_match.h ${CMAKE_CURRENT_LIST_DIR}/fuzzy_match.cpp
  ${CMAKE_CURRENT_LIST_DIR}/room_id_input.h ${CMAKE_CURRENT_LIST_DIR}/room_id_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/track_naming.h ${CMAKE_CURRENT_LIST_DIR}/track_naming.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reorder_sort.h ${CMAKE_CURRENT_LIST_DIR}/reorder_sort.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bidi.h ${CMAKE_CURRENT_LIST_DIR}/bidi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dance_names.h ${CMAKE_CURRENT_LIST_DIR}/dance_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dance_sort.h ${CMAKE_CURRENT_LIST_DIR}/dance_sort.cpp
  ${CMAKE_CURRENT_LIST_DIR}/member_labels.h ${CMAKE_CURRENT_LIST_DIR}/member_labels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/track_ext.h ${CMAKE_CURRENT_LIST_DIR}/track_ext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drop_tree.h ${CMAKE_CURRENT_LIST_DIR}/drop_tree.cpp
)
