# Files of src/session, compiled into fc_core.
target_sources(fc_core PRIVATE
)
