# The holder kit: one immutable value per holder, replaced whole, "changed" only on a real change.
fc_units(fc_state value_holder async_value expected_field)
