# Application-wide holders: the server address, the saved session, interface preferences and their
# background store, navigation signals, pending links and the last import folder.
target_sources(fc_state PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/server_url_notifier.h ${CMAKE_CURRENT_LIST_DIR}/server_url_notifier.cpp
  ${CMAKE_CURRENT_LIST_DIR}/initial_session.h ${CMAKE_CURRENT_LIST_DIR}/initial_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/background_store.h ${CMAKE_CURRENT_LIST_DIR}/background_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/interface_preferences.h ${CMAKE_CURRENT_LIST_DIR}/interface_preferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/navigation_signals.h ${CMAKE_CURRENT_LIST_DIR}/navigation_signals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pending_links.h ${CMAKE_CURRENT_LIST_DIR}/pending_links.cpp
  ${CMAKE_CURRENT_LIST_DIR}/last_import_folder.h ${CMAKE_CURRENT_LIST_DIR}/last_import_folder.cpp
)
