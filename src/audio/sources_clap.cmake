# Clap breaks: the detector, the listener that feeds it, and the microphone seam with the system's
# microphone through Qt Multimedia.
find_package(Qt6 REQUIRED COMPONENTS Multimedia)
fc_units(fc_audio clap_detector clap_listener microphone qt_microphone)
target_link_libraries(fc_audio PRIVATE Qt6::Multimedia)
