# The composition root and what start-up sets up before the first screen: trust roots, the device id,
# full screen and its keys, the link bootstrappers, the host's platform services and the root view.
fc_units(fc_app app_context app_playback_actions device_id trust_roots full_screen full_screen_keys link_bootstrappers
  host_platform floorcast_app)
