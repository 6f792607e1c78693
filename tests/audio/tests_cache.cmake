# The audio cache: extension, migration and eviction tables, and prefetching against the test peer.
fc_add_test(audio_cache_test SOURCES audio_cache_test.cpp LIBS fc_audio fc_test_peer)
