# The queue action controller: uploads onto the queue, break next, moves and removals.
fc_units(fc_actions queue_actions)
