# Drag and drop: files dropped from the desktop with their insert gaps and placeholders, the drop
# index rules and the row geometry they read, the member avatars that take drops, and the
# reorderable list and grid (pure drag controllers with their canvases).
fc_units(fc_ui dragdrop/os_drop_controller dragdrop/drop_index_rules dragdrop/row_geometry dragdrop/avatar_drop_zone
  dragdrop/drag_motion dragdrop/sliver_reorderable_list_state dragdrop/reorderable_grid_state
  dragdrop/os_drop_widgets dragdrop/reorderable_list dragdrop/reorderable_grid_view)
