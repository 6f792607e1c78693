# The filler engine: background music under breaks on a deck of its own.
fc_units(fc_audio filler_engine)
