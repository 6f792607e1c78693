# Other members' shared libraries: the per-user shared-view cache with its prefetcher, and the viewed
# library, playlists and accent colour of the library screen.
fc_units(fc_session shared_view_prefetcher viewed_library)
