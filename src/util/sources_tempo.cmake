# Speed and tempo rules shared by the player, the playback shortcuts and the tempo readouts.
fc_units(fc_util tempo)
