# The theme: palette from the seed colour, and the brand visuals of each song kind.
fc_units(fc_ui theme/app_theme theme/brand)
# Colour maths: the HCT colour space with its tone contrast, and the dark tonal scheme of a seed.
fc_units(fc_ui theme/hct theme/tonal_scheme)
