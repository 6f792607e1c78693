# The master's stall watchdog actions (reload, skip, remount) and the epochs of the hidden web-view
# hosts they remount.
fc_units(fc_audio web_view_host_epoch)
