# Imports of streaming links, dropped folder trees recreated in the library, the sort orders of
# files dropped between songs, and picked files handed to the upload queue.
fc_units(fc_actions library_imports)
