# Fades and count-ins: the fade-out envelope, the count-in schedule of a break, the beep player and
# the controller's share of both; the beep itself (resources/sounds/beep.wav, written by
# tools/make_beep.py) ships inside the library as a resource.
fc_units(fc_audio fade_envelope count_in beep_player)
qt_add_resources(fc_audio "fc_audio_sounds" PREFIX "/assets" BASE "${CMAKE_SOURCE_DIR}/resources"
  FILES "${CMAKE_SOURCE_DIR}/resources/sounds/beep.wav")
