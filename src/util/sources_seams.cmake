# Seams every area uses: time, logging, the secure store.
target_sources(fc_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/clock.h ${CMAKE_CURRENT_LIST_DIR}/clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/log.h ${CMAKE_CURRENT_LIST_DIR}/log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/secure_store.h
  ${CMAKE_CURRENT_LIST_DIR}/in_memory_secure_store.h ${CMAKE_CURRENT_LIST_DIR}/in_memory_secure_store.cpp
)
