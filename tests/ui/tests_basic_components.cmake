# The basic components: pills and chips, the tap target, cards, the empty state, skeleton rows, the
# pop and the mark, with virtual time driving their animations.
fc_add_test(ui_basic_components_test WIDGETS SOURCES components/basic_components_test.cpp LIBS fc_ui)
# The touch keyboard sync: hide and retry schedule, text fields, and silence off Windows.
fc_add_test(ui_touch_keyboard_sync_test WIDGETS SOURCES components/touch_keyboard_sync_test.cpp LIBS fc_ui)
# Every basic component rendered to PNG at each window size class, for a person to look at.
fc_add_test(ui_components_gallery_test WIDGETS SOURCES components/components_gallery_test.cpp LIBS fc_ui)
