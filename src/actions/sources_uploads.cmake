# The serial upload queue: one file at a time, one retry each, into the library shown when it was queued.
fc_units(fc_actions upload_queue)
