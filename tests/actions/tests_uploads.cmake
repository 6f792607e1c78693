# The serial upload queue against the test peer's library model, in virtual time.
fc_add_test(actions_upload_queue_test SOURCES upload_queue_test.cpp LIBS fc_actions fc_test_peer)
