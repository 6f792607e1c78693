# The start-up status view: session status, development sign-in, create or join a room, the room.
fc_units(fc_screens startup/status_view startup/starting_view)
