# The system keychain store and the start-up choice between it and the in-memory store.
fc_units(fc_util keychain_secure_store delete_secure_key)
