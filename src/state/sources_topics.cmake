# What the server says, one holder per topic: the room, the room list, the library, playlists, plans,
# linked accounts, playback relay and bridge states.
fc_units(fc_state room_notifier topic_holders)
