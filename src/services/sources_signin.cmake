# Sign-in and the stored session: profiles and sessions, the sign-in service with its loopback
# listener, and the per-area REST service objects rebuilt from the session.
target_sources(fc_services PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/user_profile.h ${CMAKE_CURRENT_LIST_DIR}/user_profile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loopback_listener.h ${CMAKE_CURRENT_LIST_DIR}/loopback_listener.cpp
  ${CMAKE_CURRENT_LIST_DIR}/auth_service.h ${CMAKE_CURRENT_LIST_DIR}/auth_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/area_services.h)
