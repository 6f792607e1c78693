# The player controller (the engine of one device: the master plays, members mirror), its
# collaborators (engine/), and the fader that retires a deck to silence.
fc_units(fc_audio engine/player_inputs engine/master_role engine/engine_core engine/deck_player engine/speed_control
  engine/state_pusher engine/member_mirror engine/fade_follower engine/break_runner engine/streaming_bridges
  engine/queue_advancer engine/scrub_throttle engine/stall_actions engine/player_controller transition_fader)
