# The serial command queue each streaming driver sends its playback commands through.
fc_units(fc_audio bridge_command_queue)
