fc_add_test(ui_full_screen_test WIDGETS SOURCES full_screen_test.cpp LIBS fc_ui)
