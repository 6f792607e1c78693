# Crash capture and reporting: the process-wide reporter, the batching uploader and the hooks that
# feed them (event handler exceptions, Qt messages, terminate, the start-up body).
fc_units(fc_services pending_crash_report crash_reporter crash_report_uploader crash_reporting)
