# The theme: tokens and colour scheme from the seed colour, the application style, the animation
# driver with the animated theme change, and the brand visuals of each song kind.
fc_units(fc_ui theme/app_theme theme/theme_tokens theme/color_tokens theme/control_states theme/app_style
  theme/motion theme/theme_controller theme/brand)
# Colour maths: the HCT colour space with its tone contrast, and the dark tonal scheme of a seed.
fc_units(fc_ui theme/hct theme/tonal_scheme)
