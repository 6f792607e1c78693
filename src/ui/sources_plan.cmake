# The plan editors' shared controls: slider with stepper, switch row, break mode, break music and its
# picker, the editor header, the dance glyph strip, and the wrapping row they are laid out in.
fc_units(fc_ui plan/wrap_layout plan/filler_pick plan/dance_glyph_strip plan/plan_controls)
