# Generated artwork and covers: the painter of generated pictures with its text helpers, folder art
# with its per-library index and scope, the cover pipeline (addresses, decode widths, image sources,
# decoded-image cache), cover and folder cover widgets, library avatars and the ambient tint.
fc_units(fc_ui art/art_text art/art_tile_cache art/generated_art art/folder_art art/cover_pipeline art/cover_image
  art/library_avatar art/ambient_tint)
target_link_libraries(fc_ui PRIVATE Qt6::Concurrent)
