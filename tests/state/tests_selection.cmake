# The library screen's song selection.
fc_add_test(state_selection_test SOURCES library_selection_test.cpp LIBS fc_state)
