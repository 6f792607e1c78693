# The connection controller (lifecycle and server messages; the thin command layer) with its
# collaborators (room membership, liveness watch, reconnect policy), and its state value.
fc_units(fc_session connection_state connection_controller connection_commands room_membership
  liveness_watch reconnect_policy)
