# The holder kit and the application's holders with their persisted preferences.
fc_add_test(state_holders_test
  SOURCES value_holder_test.cpp interface_preferences_test.cpp navigation_signals_test.cpp pending_links_test.cpp
          room_notifier_test.cpp topic_holders_test.cpp
  LIBS fc_state)
