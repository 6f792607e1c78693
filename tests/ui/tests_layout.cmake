# Window size classes, the layout scope, queue row tiers and hover-only row controls.
fc_add_test(ui_app_layout_test WIDGETS SOURCES layout/app_layout_test.cpp LIBS fc_ui)
