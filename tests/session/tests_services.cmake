# The session state value, the server address, device id, saved-session check and the values
# derived from the session (REST services against the test peer's HTTP half).
fc_add_test(session_connection_state_test SOURCES connection_state_test.cpp)
fc_add_test(session_services_test SOURCES session_services_test.cpp recording_secure_store.h LIBS fc_test_peer)
