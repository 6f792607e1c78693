# Dance choices and the queue rules of the play-next and dance actions, from tables.
fc_add_test(util_dance_rules_test SOURCES dance_rules_test.cpp LIBS fc_util)
