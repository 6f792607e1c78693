# The session state value, and the values derived from the session, the server address and the
# device id (REST services against the test peer's HTTP half).
fc_add_test(session_connection_state_test SOURCES connection_state_test.cpp LIBS fc_session)
fc_add_test(session_values_test SOURCES session_values_test.cpp LIBS fc_app fc_test_peer)
