# The Apple Music bridge's driver (commands through its own queue, the page's reports, interpolation).
fc_units(fc_audio apple_music_driver)

