# Library helpers: search scoring, join codes and member labels, song names and sort orders,
# dance names and folder matching, dance sorting, the dropped-folder walk.
fc_units(fc_util fuzzy_match room_id_input track_naming reorder_sort bidi dance_names dance_sort
  member_labels track_ext drop_tree)
