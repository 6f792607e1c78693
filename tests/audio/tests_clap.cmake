# The clap detector and listener on synthetic WAV recordings played through a microphone double, in
# virtual time; and the system microphone once, through Qt Multimedia (the test command's PulseAudio
# null source).
fc_add_test(audio_clap_detector_test SOURCES clap_detector_test.cpp clap_fixture.h LIBS fc_audio)
find_package(Qt6 REQUIRED COMPONENTS Multimedia)
fc_add_test(audio_clap_microphone_test SOURCES clap_microphone_test.cpp LIBS fc_audio Qt6::Multimedia)
