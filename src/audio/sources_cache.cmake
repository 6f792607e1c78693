# The audio cache on disk and the blob store over it; file work runs on worker threads.
fc_units(fc_audio audio_cache disk_blob_store)
target_link_libraries(fc_audio PRIVATE Qt6::Concurrent)
