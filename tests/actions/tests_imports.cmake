# Imports and dropped or picked files into the library against the test peer's library model.
fc_add_test(actions_library_imports_test SOURCES library_imports_test.cpp LIBS fc_actions fc_test_peer)
# Queue uploads of dropped and picked files against the test peer's room model and queue uploads.
fc_add_test(actions_queue_uploads_test SOURCES queue_uploads_test.cpp LIBS fc_actions fc_test_peer)
