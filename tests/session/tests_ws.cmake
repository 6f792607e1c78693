# Tests of the WebSocket client, against the test peer.
fc_add_test(session_ws_client_test SOURCES ws_client_test.cpp LIBS fc_session fc_test_peer)
