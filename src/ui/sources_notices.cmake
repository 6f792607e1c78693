# Notices, sheets and prompts, with the rules behind them and the theme lookup of the components.
fc_units(fc_ui components/component_rules components/theme_scope components/notices components/app_sheet)
# The stepper's repeat schedule.
fc_units(fc_ui components/step_hold)
# The stepper and the heading that renames in place.
fc_units(fc_ui components/app_stepper components/inline_rename_title)
