# Window size classes with the root view's layout scope, queue row tiers and hover-only controls.
fc_units(fc_ui layout/app_layout)
