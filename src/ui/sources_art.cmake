# Colours of generated artwork and dances: the stable text hash, the dance hue table and the cached
# HCT colours built on them.
fc_units(fc_ui art/art_colors)
