fc_add_test(session_trust_roots_test SOURCES trust_roots_test.cpp LIBS Qt6::WebSockets)
