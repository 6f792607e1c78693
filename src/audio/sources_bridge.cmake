# The serial command queue each streaming driver sends its playback commands through, and the
# channel that posts them to the server and hands the answers back to the driver.
fc_units(fc_audio bridge_command_queue bridge_command_channel)
