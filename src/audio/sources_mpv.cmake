# libmpv, loaded on first use.
fc_units(fc_audio mpv_library)
