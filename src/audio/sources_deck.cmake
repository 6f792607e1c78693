# The audio deck on libmpv (one handle per deck; libmpv itself is loaded by the first deck).
fc_units(fc_audio mpv_audio_deck)
