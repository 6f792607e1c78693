# The library and playlists REST services (with the owner context of a member's shared library).
fc_units(fc_services library_api playlists_api)
