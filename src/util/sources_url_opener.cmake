# The URL opener seam (its real implementation comes with the host).
target_sources(fc_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/url_opener.h)
