# Hostile frames through both readers.
fc_add_test(protocol_hostile_test SOURCES hostile_frames_test.cpp LIBS fc_protocol)

# The same table, the field rules and the message readers under the address and undefined-behaviour
# sanitizers, built against a sanitized copy of the protocol sources so the readers themselves are
# checked. Small on purpose: it adds one library's worth of compilation to CI.
option(FC_SANITIZED_PROTOCOL_TEST "Build and run the protocol tests under ASan and UBSan" ON)
if(FC_SANITIZED_PROTOCOL_TEST)
  get_target_property(fc_protocol_sources fc_protocol SOURCES)
  get_target_property(fc_protocol_dir fc_protocol SOURCE_DIR)
  set(fc_sanitized_sources)
  foreach(source IN LISTS fc_protocol_sources)
    if(source MATCHES "\\.cpp$")
      if(NOT IS_ABSOLUTE "${source}")
        set(source "${fc_protocol_dir}/${source}")
      endif()
      list(APPEND fc_sanitized_sources "${source}")
    endif()
  endforeach()
  set(fc_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_executable(protocol_sanitized_test
    hostile_frames_test.cpp fields_test.cpp server_messages_test.cpp ${fc_sanitized_sources})
  target_include_directories(protocol_sanitized_test PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(protocol_sanitized_test PRIVATE ${fc_sanitize_flags})
  target_link_options(protocol_sanitized_test PRIVATE ${fc_sanitize_flags})
  find_package(simdjson REQUIRED)
  target_link_libraries(protocol_sanitized_test PRIVATE nlohmann_json::nlohmann_json simdjson::simdjson GTest::gtest_main)
  fc_set_warnings(protocol_sanitized_test)
  gtest_discover_tests(protocol_sanitized_test
    TEST_PREFIX "Sanitized."
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1")
endif()
