# The system keychain store and the start-up choice between it and the in-memory store.
target_sources(fc_util PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/keychain_secure_store.h ${CMAKE_CURRENT_LIST_DIR}/keychain_secure_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/delete_secure_key.h ${CMAKE_CURRENT_LIST_DIR}/delete_secure_key.cpp
)
