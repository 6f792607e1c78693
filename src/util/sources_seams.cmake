# Seams every area uses: time (and waiting on it in a coroutine), logging, the secure store, the URL opener, the operating-system text,
# starting tasks that nobody awaits, comparing server addresses, freeing large values off the UI thread.
fc_units(fc_util clock log secure_store in_memory_secure_store url_opener os_text signal_deadline
  detached_task server_address background_release pause)
