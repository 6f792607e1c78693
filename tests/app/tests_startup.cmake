# The composition root and the start-up pieces: trust roots, link bootstrappers, full screen, the
# host's platform services.
fc_add_test(app_context_test SOURCES app_context_test.cpp LIBS fc_app)
fc_add_test(app_trust_roots_test SOURCES trust_roots_test.cpp LIBS fc_app Qt6::WebSockets)
fc_add_test(app_link_bootstrappers_test SOURCES link_bootstrappers_test.cpp LIBS fc_app)
fc_add_test(app_full_screen_test WIDGETS SOURCES full_screen_test.cpp LIBS fc_app)
fc_add_test(app_host_platform_test SOURCES host_platform_test.cpp LIBS fc_app)
