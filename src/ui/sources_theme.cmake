# The theme: palette from the seed colour, and the brand visuals of each song kind.
fc_units(fc_ui theme/app_theme theme/brand)
