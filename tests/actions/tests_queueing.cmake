# Queueing from the library and the queue action controller against the test peer's room model.
fc_add_test(actions_library_queueing_test SOURCES library_queueing_test.cpp LIBS fc_actions fc_test_peer)
