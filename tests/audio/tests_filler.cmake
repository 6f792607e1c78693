# The filler engine on fake decks in virtual time: song choice, volume, random starts, fade-in,
# tail-out, load failures and stale loads.
fc_add_test(audio_filler_engine_test SOURCES filler_engine_test.cpp playback_doubles.h queue_fixture.h LIBS fc_audio)
