# The real keychain: runs where a Secret Service answers (scripts/test.sh provides one).
fc_add_test(util_keychain_test SOURCES keychain_secure_store_test.cpp LIBS fc_util)
# A session bus that accepts and never answers (its own process: the bus address is read once).
fc_add_test(util_keychain_stall_test SOURCES keychain_stall_test.cpp LIBS fc_util)
