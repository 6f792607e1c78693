# Library sharing settings, account actions and voice commands.
fc_units(fc_services sharing_api account_api voice_api)
