# The library action controller against the test peer's library model, in virtual time: runners,
# edits, bulk operations, copies, optimistic moves and reorders, and source-locked folder syncs.
fc_add_test(actions_library_actions_test SOURCES library_actions_test.cpp LIBS fc_actions fc_test_peer)
