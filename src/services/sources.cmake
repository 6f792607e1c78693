# Files of src/services, compiled into fc_core.
target_sources(fc_core PRIVATE
)
