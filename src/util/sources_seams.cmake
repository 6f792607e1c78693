# Seams every area uses: time, logging, the secure store, the URL opener, the operating-system text.
target_sources(fc_util PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/clock.h ${CMAKE_CURRENT_LIST_DIR}/clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/log.h ${CMAKE_CURRENT_LIST_DIR}/log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/secure_store.h
  ${CMAKE_CURRENT_LIST_DIR}/in_memory_secure_store.h ${CMAKE_CURRENT_LIST_DIR}/in_memory_secure_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url_opener.h
  ${CMAKE_CURRENT_LIST_DIR}/os_text.h ${CMAKE_CURRENT_LIST_DIR}/os_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/signal_deadline.h ${CMAKE_CURRENT_LIST_DIR}/signal_deadline.cpp
)
