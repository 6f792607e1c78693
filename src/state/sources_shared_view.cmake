# Other members' shared content: the per-owner cache of their libraries and playlists, and whose
# library the library screen shows.
fc_units(fc_state shared_view_cache viewed_library_owner)
