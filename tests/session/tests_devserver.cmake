# The development server's one-port front and its token-accepting hello, against real sockets.
fc_add_test(session_devserver_test SOURCES devserver_test.cpp LIBS fc_test_peer)
