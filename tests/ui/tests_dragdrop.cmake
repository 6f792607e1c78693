# Drops from the desktop, drop index rules and row geometry, the reorderable list and grid: the
# controllers without widgets, then the canvases with real drag events offscreen.
fc_add_test(ui_os_drop_controller_test SOURCES dragdrop/os_drop_controller_test.cpp LIBS fc_ui)
fc_add_test(ui_drop_index_rules_test WIDGETS SOURCES dragdrop/drop_index_rules_test.cpp LIBS fc_ui)
fc_add_test(ui_reorderable_state_test SOURCES dragdrop/reorderable_list_state_test.cpp dragdrop/reorderable_grid_state_test.cpp LIBS fc_ui)
fc_add_test(ui_dragdrop_widgets_test WIDGETS SOURCES dragdrop/dragdrop_widgets_test.cpp dragdrop/dragdrop_fixtures.h LIBS fc_ui)
