# Colours of generated artwork and dances.
fc_add_test(ui_art_colors_test SOURCES art/art_colors_test.cpp LIBS fc_ui)
