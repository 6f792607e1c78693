# The theme: the brand visuals of each song kind.
fc_add_test(ui_theme_test SOURCES theme/brand_test.cpp LIBS fc_ui)
