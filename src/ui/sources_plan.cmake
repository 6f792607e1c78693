# The plan editors' shared controls: slider with stepper, switch row, break mode, break music and its
# picker, the editor header, and the dance glyph strip.
fc_units(fc_ui plan/filler_pick plan/dance_glyph_strip plan/plan_controls)
