# The serial bridge command queue against a fake sender.
fc_add_test(audio_bridge_command_queue_test SOURCES bridge_command_queue_test.cpp LIBS fc_audio fc_test_peer)
