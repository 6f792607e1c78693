# The session controller against the test peer.
fc_add_test(session_connection_test
  SOURCES connection_fixture.h connection_lifecycle_test.cpp connection_dispatch_test.cpp
          connection_liveness_test.cpp connection_rooms_test.cpp
          connection_commands_test.cpp
  LIBS fc_app fc_test_peer)
# The controller's collaborators on their own: the room membership's transitions and the rejoin
# rules from tables, the liveness watch in virtual time.
fc_add_test(session_room_membership_test SOURCES room_membership_test.cpp LIBS fc_session)
fc_add_test(session_liveness_watch_test SOURCES liveness_watch_test.cpp LIBS fc_session)
