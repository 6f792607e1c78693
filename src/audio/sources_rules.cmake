# The engine's pure rules: queue advance by playback mode, the stall watchdog, the playback mode as
# three answers, plan progress and the up-next preview.
fc_units(fc_audio queue_advance playback_watchdog playback_mode_choice plan_progress)
