# Shared components: the fallback surface that takes the place of a view whose build failed.
fc_units(fc_ui components/crash_fallback)
