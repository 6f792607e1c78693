# Application state holders, the composition root and their persisted preferences.
fc_add_test(session_state_test
  SOURCES value_holder_test.cpp interface_preferences_test.cpp navigation_signals_test.cpp pending_links_test.cpp
          room_notifier_test.cpp topic_holders_test.cpp app_context_test.cpp
          recording_secure_store.h)
