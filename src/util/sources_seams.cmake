# Seams every area uses: time, logging, the secure store, the URL opener, the operating-system text.
fc_units(fc_util clock log secure_store in_memory_secure_store url_opener os_text signal_deadline
  background_release)
