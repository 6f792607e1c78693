# The player controller's clap breaks, break music and lead-in.
fc_units(fc_audio player_controller_breaks)
