# The library screen's song selection and the bulk-operation result it settles on.
fc_units(fc_state library_bulk_result library_selection)
