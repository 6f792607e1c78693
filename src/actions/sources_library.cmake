# The library action controller: busy status, quiet and bulk runners, edits, copies and queries, and
# its optimistic moves, reorders and source-locked folder syncs.
fc_units(fc_actions library_actions library_moves library_queueing)
