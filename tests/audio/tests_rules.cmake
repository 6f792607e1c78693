# The engine's pure rules from tables: queue advance in every mode, the stall watchdog in virtual
# time, the playback mode as three answers, plan progress and the up-next preview.
fc_add_test(audio_queue_advance_test SOURCES queue_advance_test.cpp queue_fixture.h LIBS fc_audio)
fc_add_test(audio_playback_watchdog_test SOURCES playback_watchdog_test.cpp queue_fixture.h LIBS fc_audio)
fc_add_test(audio_playback_mode_choice_test SOURCES playback_mode_choice_test.cpp LIBS fc_audio)
fc_add_test(audio_plan_progress_test SOURCES plan_progress_test.cpp queue_fixture.h LIBS fc_audio)
# The player's own decisions: load routes, relayed requests, the role, the member's estimate, the report.
fc_add_test(audio_engine_rules_test SOURCES engine_rules_test.cpp queue_fixture.h LIBS fc_audio)
