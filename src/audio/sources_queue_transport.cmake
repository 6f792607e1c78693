# The player controller's queue advance by playback mode, its transport (toggle, seek with the
# de-click ramp, scrubbing) and its speed (the rate-limited speed stream and the deck's rate glide).
fc_units(fc_audio player_controller_advance player_controller_transport player_controller_speed)
