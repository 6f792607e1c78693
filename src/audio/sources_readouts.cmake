# The rules of the playback readouts: clock texts, the off-normal speed and the beat pulse's phase.
fc_units(fc_audio playback_readouts)
