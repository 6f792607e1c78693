# The now-playing clock's choice between time left and time played.
fc_units(fc_state playback_clock_mode)
