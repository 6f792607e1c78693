# The theme: the brand visuals of each song kind.
fc_add_test(ui_theme_test SOURCES theme/brand_test.cpp LIBS fc_ui)

# The colour maths against golden values of an independent implementation (fixture written by
# tools/hct_goldens/generate.mjs).
fc_add_test(ui_hct_golden_test SOURCES theme/hct_golden_test.cpp LIBS fc_ui)
target_compile_definitions(ui_hct_golden_test PRIVATE
  FC_HCT_GOLDEN_FILE="${CMAKE_CURRENT_SOURCE_DIR}/theme/fixtures/hct_golden.txt")

# The theme built from a seed: scheme overrides, contrast and accents, status colours, text styles.
fc_add_test(ui_app_theme_test SOURCES theme/app_theme_test.cpp LIBS fc_ui)

# The animated theme change, the animation driver, reduced motion and the text scale bounds.
fc_add_test(ui_theme_controller_test WIDGETS SOURCES theme/theme_controller_test.cpp LIBS fc_ui)

# The standard controls in the theme, rendered to PNG at each window size class.
fc_add_test(ui_theme_gallery_test WIDGETS SOURCES theme/theme_gallery_test.cpp LIBS fc_ui)
