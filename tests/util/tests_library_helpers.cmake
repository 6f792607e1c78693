# Library helpers: search scoring, join codes and member labels, song names and sort orders, dance
# names and sorting, the dropped-folder walk.
fc_add_test(util_library_helpers_test
  SOURCES fuzzy_match_test.cpp join_and_member_labels_test.cpp track_helpers_test.cpp dance_names_test.cpp
          dance_sort_test.cpp drop_tree_test.cpp
  LIBS fc_util)
