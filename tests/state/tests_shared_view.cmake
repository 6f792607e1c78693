# The shared-view cache of other members' libraries and playlists.
fc_add_test(state_shared_view_cache_test SOURCES shared_view_cache_test.cpp LIBS fc_state fc_test_peer)
