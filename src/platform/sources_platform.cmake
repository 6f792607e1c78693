# The interface the host implements and the library calls, and the library's entry point.
fc_units(fc_platform host_services app_entry)
