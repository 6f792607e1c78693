# Tests of src/protocol.
fc_add_test(protocol_fields_test SOURCES fields_test.cpp LIBS fc_protocol)
fc_add_test(protocol_records_test
  SOURCES room_records_test.cpp track_records_test.cpp plan_records_test.cpp playback_relay_test.cpp
  LIBS fc_protocol)
fc_add_test(protocol_messages_test SOURCES client_messages_test.cpp server_messages_test.cpp LIBS fc_protocol)
