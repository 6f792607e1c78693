# The holder kit: one immutable value per holder, replaced whole, "changed" only on a real change.
target_sources(fc_state PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/value_holder.h
  ${CMAKE_CURRENT_LIST_DIR}/async_value.h
  ${CMAKE_CURRENT_LIST_DIR}/expected_field.h
)
