# What the server says, one holder per topic: the room, the room list, the library, playlists, plans,
# linked accounts, playback relay and bridge states.
target_sources(fc_state PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/room_notifier.h ${CMAKE_CURRENT_LIST_DIR}/room_notifier.cpp
  ${CMAKE_CURRENT_LIST_DIR}/topic_holders.h ${CMAKE_CURRENT_LIST_DIR}/topic_holders.cpp
)
