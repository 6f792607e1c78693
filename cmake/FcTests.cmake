include(GoogleTest)

# fc_add_test(<name> SOURCES ... LIBS ...): one GoogleTest binary, registered with CTest.
# Every test binary links fc_test_main, which prepares a headless Qt application.
function(fc_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE fc_test_main ${ARG_LIBS} GTest::gtest GTest::gmock)
  fc_set_warnings(${name})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;FC_TEST_OUTPUT_DIR=${CMAKE_BINARY_DIR}/test-output")
endfunction()
