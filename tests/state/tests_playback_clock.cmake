# The now-playing clock's stored choice.
fc_add_test(state_playback_clock_mode_test SOURCES playback_clock_mode_test.cpp LIBS fc_state)
