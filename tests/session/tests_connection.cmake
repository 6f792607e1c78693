# The session controller against the test peer.
fc_add_test(session_connection_test
  SOURCES connection_fixture.h connection_lifecycle_test.cpp connection_dispatch_test.cpp
          connection_liveness_test.cpp connection_rooms_test.cpp
          connection_commands_test.cpp
  LIBS fc_app fc_test_peer)
