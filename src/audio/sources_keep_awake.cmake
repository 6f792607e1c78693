# Keeping the display awake: the holders' count and the screen-saver inhibit on the session bus.
find_package(Qt6 REQUIRED COMPONENTS DBus)
target_link_libraries(fc_audio PUBLIC Qt6::DBus)
fc_units(fc_audio keep_awake_controller screen_saver_keep_awake)
