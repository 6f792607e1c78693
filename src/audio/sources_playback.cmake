# The player's state and the seams the engine reaches the outside world through (decks, the
# streaming bridges' transport, the audio cache, the stream resolver, the REST client of the moment).
fc_units(fc_audio player_state audio_deck bridge_transport playback_seams)
