# Application-wide holders: the server address, the saved session, interface preferences and their
# background store, navigation signals, pending links and the last import folder.
fc_units(fc_state server_url_notifier initial_session background_store interface_preferences
  navigation_signals pending_links last_import_folder)
