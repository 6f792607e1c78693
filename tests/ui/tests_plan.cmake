# The plan editors' shared controls on real widgets, with a rendered sheet of them all.
fc_add_test(ui_plan_controls_test WIDGETS SOURCES plan/plan_controls_test.cpp LIBS fc_ui)
