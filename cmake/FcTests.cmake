include(GoogleTest)

# fc_add_test(<name> [WIDGETS] SOURCES ... LIBS ...): one GoogleTest binary, registered with CTest.
# Every test binary links fc_test_main, which prepares a headless Qt application (a QApplication
# with WIDGETS, a QCoreApplication otherwise).
function(fc_add_test name)
  cmake_parse_arguments(ARG "WIDGETS" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_WIDGETS)
    set(main fc_test_main_widgets)
  else()
    set(main fc_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${main} ${ARG_LIBS} GTest::gtest GTest::gmock)
  fc_set_warnings(${name})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;FC_TEST_OUTPUT_DIR=${CMAKE_BINARY_DIR}/test-output")
endfunction()
