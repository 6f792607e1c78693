# Steps the engine's parts share: quiet deck commands, an open racing its limit, streaming kinds.
fc_units(fc_audio engine_steps)
