# The composition root and what start-up sets up before the first screen: trust roots, the device id,
# full screen and its keys, the link bootstrappers, the host's platform services and the root view.
target_sources(fc_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/app_context.h ${CMAKE_CURRENT_LIST_DIR}/app_context.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_id.h ${CMAKE_CURRENT_LIST_DIR}/device_id.cpp
  ${CMAKE_CURRENT_LIST_DIR}/trust_roots.h ${CMAKE_CURRENT_LIST_DIR}/trust_roots.cpp
  ${CMAKE_CURRENT_LIST_DIR}/full_screen.h ${CMAKE_CURRENT_LIST_DIR}/full_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/full_screen_keys.h ${CMAKE_CURRENT_LIST_DIR}/full_screen_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/link_bootstrappers.h ${CMAKE_CURRENT_LIST_DIR}/link_bootstrappers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_platform.h ${CMAKE_CURRENT_LIST_DIR}/host_platform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/floorcast_app.h ${CMAKE_CURRENT_LIST_DIR}/floorcast_app.cpp)
