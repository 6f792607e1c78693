# Playback controls and readouts: the application-wide playback keys with their sheet and the
# desktop's media-player interface, the tempo readout, the beat pulse, the waveform scrub row and
# the display keep-awake.
find_package(Qt6 REQUIRED COMPONENTS DBus)
target_link_libraries(fc_ui PUBLIC Qt6::DBus)
fc_units(fc_ui theme/playback_tokens playback/playback_actions playback/playback_shortcuts playback/shortcuts_sheet
  playback/mpris_adaptors playback/mpris_service playback/tempo_readout playback/beat_pulse playback/waveform_scrub
  playback/keep_awake)
