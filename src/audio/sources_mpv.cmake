# libmpv, loaded on first use.
target_sources(fc_audio PRIVATE ${CMAKE_CURRENT_LIST_DIR}/mpv_library.h ${CMAKE_CURRENT_LIST_DIR}/mpv_library.cpp)
