# Start-up code below the screens: TLS trust roots and the full-screen flag.
target_sources(fc_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/trust_roots.h ${CMAKE_CURRENT_LIST_DIR}/trust_roots.cpp
  ${CMAKE_CURRENT_LIST_DIR}/full_screen.h ${CMAKE_CURRENT_LIST_DIR}/full_screen.cpp
)
target_sources(fc_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/link_bootstrappers.h ${CMAKE_CURRENT_LIST_DIR}/link_bootstrappers.cpp
)
