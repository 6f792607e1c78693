# Application state: the holder kit, the composition root and the application-wide holders.
target_sources(fc_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/value_holder.h
  ${CMAKE_CURRENT_LIST_DIR}/expected_field.h
  ${CMAKE_CURRENT_LIST_DIR}/room_notifier.h ${CMAKE_CURRENT_LIST_DIR}/room_notifier.cpp
  ${CMAKE_CURRENT_LIST_DIR}/topic_holders.h ${CMAKE_CURRENT_LIST_DIR}/topic_holders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/background_store.h ${CMAKE_CURRENT_LIST_DIR}/background_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/interface_preferences.h ${CMAKE_CURRENT_LIST_DIR}/interface_preferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/navigation_signals.h ${CMAKE_CURRENT_LIST_DIR}/navigation_signals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pending_links.h ${CMAKE_CURRENT_LIST_DIR}/pending_links.cpp
  ${CMAKE_CURRENT_LIST_DIR}/last_import_folder.h ${CMAKE_CURRENT_LIST_DIR}/last_import_folder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_context.h ${CMAKE_CURRENT_LIST_DIR}/app_context.cpp
)
