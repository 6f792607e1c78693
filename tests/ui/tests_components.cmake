# Notices, sheets and prompts in a window, in virtual time.
fc_add_test(ui_notices_test WIDGETS SOURCES components/notices_test.cpp LIBS fc_ui)
# The stepper's repeat schedule and commits, and the heading that renames in place.
fc_add_test(ui_stepper_test WIDGETS SOURCES components/stepper_test.cpp LIBS fc_ui)
# The rules behind the basic components: pill colours, skeleton rows, the pop curve, the tap target.
fc_add_test(ui_component_rules_test SOURCES components/component_rules_test.cpp LIBS fc_ui)
