# Speed and tempo rules, from tables.
fc_add_test(util_tempo_test SOURCES tempo_test.cpp LIBS fc_util)
