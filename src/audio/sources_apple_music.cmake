# The Apple Music bridge's driver (commands through its own queue, the page's reports, interpolation).
fc_units(fc_audio apple_music_driver)
# The player controller's Apple Music branch and its fall-back to the video bridge.
fc_units(fc_audio player_controller_apple)
