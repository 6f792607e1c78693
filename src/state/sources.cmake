# Files of src/state, compiled into fc_core.
target_sources(fc_core PRIVATE
)
