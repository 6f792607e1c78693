# Generated pictures, folder art, covers and avatars (against the test peer), and the ambient tint.
fc_add_test(ui_artwork_test WIDGETS
  SOURCES art/generated_art_test.cpp art/folder_art_test.cpp art/covers_test.cpp art/ambient_tint_test.cpp
  LIBS fc_ui fc_test_peer)
# The artwork gallery, rendered to PNG for a person to look at.
fc_add_test(ui_artwork_gallery_test WIDGETS SOURCES art/artwork_gallery_test.cpp LIBS fc_ui fc_test_peer)
