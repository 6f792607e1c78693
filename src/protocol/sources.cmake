# Record and message files of fc_protocol beyond the shared helpers.
target_sources(fc_protocol PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/track.h ${CMAKE_CURRENT_LIST_DIR}/track.cpp
  ${CMAKE_CURRENT_LIST_DIR}/room.h ${CMAKE_CURRENT_LIST_DIR}/room.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plan_templates.h ${CMAKE_CURRENT_LIST_DIR}/plan_templates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/playback_relay.h
  ${CMAKE_CURRENT_LIST_DIR}/client_messages.h ${CMAKE_CURRENT_LIST_DIR}/client_messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/server_messages.h ${CMAKE_CURRENT_LIST_DIR}/server_messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uuid.h ${CMAKE_CURRENT_LIST_DIR}/uuid.cpp
)
