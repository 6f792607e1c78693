# Other members' shared libraries and playlists as the library screen views them (against the test
# peer's library model, in virtual time).
fc_add_test(session_viewed_library_test SOURCES viewed_library_test.cpp LIBS fc_session fc_test_peer)
