include(GoogleTest)
include(CheckLinkerFlag)

# Test binaries. A layer's tests share a few binaries: one for the tests that run under a
# QCoreApplication and one for those that need a QApplication (WIDGETS), and apart only what must be
# apart (a main() of its own, a web engine in the process, a process of its own). Compiling a test
# costs the same in a shared binary, but every binary is linked against the whole layer stack and
# run once to list its tests. CTest still sees every test on its own ("Suite.Name", found by
# gtest_discover_tests) and runs each in a process of its own. The listing runs when CTest first
# runs the binary's tests after it was built (PRE_TEST), not as a step of the build: a build for the
# run command or a benchmark starts no test binary.
#
# fc_add_test(<name> [WIDGETS | BUS] [PROCESSORS <n>] [SOURCES ...] LIBS ...)
# One GoogleTest binary registered with CTest. It links fc_test_main, which prepares a headless Qt
# application (a QApplication with WIDGETS, a QCoreApplication otherwise; with BUS a QApplication on
# a virtual display of its own, read through the accessibility bus); a binary whose sources
# bring their own main() keeps that one. It uses the test binaries' one precompiled header
# (fc_test_pch below). PROCESSORS tells CTest how many of its parallel slots each test takes (1 by
# default): a test held to real-time limits takes more, so that a busy machine does not starve it.
# A test file of a family folder joins its binary from the folder's own CMakeLists.txt:
#   target_sources(ui_widget_tests PRIVATE notices_test.cpp)
option(FC_TESTS_FULL_DEBUG_INFO
  "Full debug information (-g) in code only the tests build; else RelWithDebInfo gives it line tables (-g1)" OFF)
option(FC_TESTS_OPTIMIZED
  "Compile the test binaries' own code (test files and their main) with the product's optimisation; else without" OFF)

# Test executables link with lld where it is installed (scripts/packages.txt): each links the whole
# layer stack with its debug information, which takes GNU ld several times as long. The application's
# own executable and library keep the default linker.
check_linker_flag(CXX -fuse-ld=lld FC_HAVE_LLD)

# fc_test_code(<target>): settings of code only the tests build (test binaries, their main, the test
# peer). Line tables are enough for a failing test's backtrace and make the heaviest compiles and
# links of the build markedly quicker; the application's own code keeps its full debug information.
function(fc_test_code target)
  if(NOT FC_TESTS_FULL_DEBUG_INFO)
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
  endif()
  if(FC_HAVE_LLD)
    target_link_options(${target} PRIVATE -fuse-ld=lld)
  endif()
endfunction()

# fc_test_binary_code(<target> [<level>]): the test binaries' own code (test files and their main) is
# compiled without optimisation (or at <level>, such as -O1): what they run is mostly the product's
# libraries, which keep the product's flags, and optimising the tests' own code cost a third of their
# compile time for nothing a test run notices. The test peer and the development server are not
# test binaries: benchmarks time the client against them, so they keep the product's optimisation.
function(fc_test_binary_code target)
  fc_test_code(${target})
  if(NOT FC_TESTS_OPTIMIZED)
    set(level -O0)
    if(ARGC GREATER 1)
      set(level ${ARGV1})
    endif()
    # After the configuration's own -O2, so this one holds; a test binary's precompiled header is
    # compiled with the same options, so it matches.
    target_compile_options(${target} PRIVATE ${level})
  endif()
endfunction()

# A test binary's files are compiled a few at a time in one unit: most of a test file's compile time
# goes to the project's headers its fixture includes (the composition root, the screens, the test
# peer) and to the templates they instantiate, which a batch of files of one family shares. Files
# whose file-local names meet another file's in a batch are listed with fc_unity_apart.
# A batch's first file costs ~20 CPU-seconds (the project's headers and what they instantiate), each
# further one ~1.5, so the batches are large; 16 files of the screens tests take ~2.2 GB to compile.
set(FC_TEST_UNITY_BATCH 16 CACHE STRING "Test files compiled together in one unit (FC_UNITY)")
function(fc_unity_tests target)
  if(FC_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${FC_TEST_UNITY_BATCH})
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# One precompiled header for every test binary (cmake/pch/tests_widgets.h), compiled once by
# fc_test_pch, a stub executable that exists for it alone: a copy per test folder cost ~25
# CPU-seconds and ~250 MB each. GCC takes a precompiled header only where every macro defined when it
# was made is defined alike, so each test binary (fc_test_pch_settings) links Qt Widgets and Qt
# Network, which defines the module macros Qt Test's header reads (QT_GUI_LIB, QT_WIDGETS_LIB,
# QT_NETWORK_LIB) and links the input helpers for windows and widgets that header then compiles into
# it; and it leaves out Qt Test's folder macros (QT_TESTCASE_BUILDDIR, QT_TESTCASE_SOURCEDIR): they
# differ in every folder and only QFINDTESTDATA reads them, which no test uses. A header that does
# not fit is refused (-Winvalid-pch, an error in CI builds). With FC_PCH=OFF nothing of this applies.
function(fc_test_pch_settings target)
  if(FC_PCH)
    target_link_libraries(${target} PRIVATE Qt6::Widgets Qt6::Network)
    target_compile_options(${target} PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
  endif()
endfunction()

# fc_add_test_pch(): the owner of the test binaries' precompiled header; called once, before the
# first fc_add_test.
function(fc_add_test_pch)
  fc_add_pch_owner(fc_test_pch tests_widgets GTest::gtest GTest::gmock Qt6::Test)
  fc_test_binary_code(fc_test_pch)
  fc_unity_tests(fc_test_pch)
  fc_test_pch_settings(fc_test_pch)
endfunction()

function(fc_add_test name)
  cmake_parse_arguments(ARG "WIDGETS;BUS" "PROCESSORS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_BUS)
    set(main fc_test_main_bus)
  elseif(ARG_WIDGETS)
    set(main fc_test_main_widgets)
  else()
    set(main fc_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${main} ${ARG_LIBS} GTest::gtest GTest::gmock)
  # Exported symbols name our own frames in the stack a crashing test prints.
  target_link_options(${name} PRIVATE -rdynamic)
  fc_set_warnings(${name})
  fc_test_binary_code(${name})
  fc_unity_tests(${name})
  fc_test_pch_settings(${name})
  fc_precompile_from(${name} fc_test_pch)
  # Its moc unit is empty (a test's own moc output is included by its file): loading the header
  # there cost more than the unit itself.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  set(processors 1)
  if(ARG_PROCESSORS)
    set(processors ${ARG_PROCESSORS})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;FC_TEST_OUTPUT_DIR=${CMAKE_BINARY_DIR}/test-output"
               PROCESSORS ${processors})
endfunction()
