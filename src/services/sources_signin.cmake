# Sign-in and the stored session: profiles and sessions, the sign-in service with its loopback
# listener, and the per-area REST service objects rebuilt from the session.
fc_units(fc_services user_profile loopback_listener auth_service rest_service area_services)
