# The player controller (the engine of one device: the master plays, members mirror) and the fader
# that retires a deck to silence.
fc_units(fc_audio player_controller transition_fader)
