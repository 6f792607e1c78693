# Seams: detached tasks and the server address form.
fc_add_test(util_seams_test SOURCES detached_task_test.cpp server_address_test.cpp LIBS fc_util)
