# The root view's notice host and the theme and animation driver it hands to every page.
fc_add_test(app_root_view_test WIDGETS SOURCES root_view_test.cpp LIBS fc_app)
