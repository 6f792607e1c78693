# Precompiled headers. The heavy third-party headers (the standard library, Qt, QCoro, nlohmann json,
# GoogleTest) are parsed once per target instead of once per source file. A family header in
# cmake/pch/ names them for the targets on the same libraries:
#   protocol   the standard library and the JSON library (fc_protocol)
#   core       + Qt Core and QCoro's tasks (fc_util)
#   network    + Qt Network (services up to audio, the test peer)
#   widgets    + Qt Widgets (ui, screens, app)
#   tests, tests_widgets   + GoogleTest and Qt Test (all test binaries share one: cmake/FcTests.cmake)
#   tests_protocol         protocol + GoogleTest (the sanitized protocol test, which links no Qt)
# Only headers from outside the project go there, so a change to the project's own headers never
# rebuilds a precompiled header.
#
# FC_PCH=OFF builds without them, to check that every file includes what it uses.
option(FC_PCH "Precompile the heavy third-party headers of each target" ON)

# fc_precompile(<target> <family>): the target precompiles cmake/pch/<family>.h for its own sources.
function(fc_precompile target family)
  if(FC_PCH)
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${family}.h)
  endif()
endfunction()

# fc_precompile_from(<target> <other>): the target uses the precompiled header of <other>. Both must
# be compiled alike: the same options, and the macros the header reads defined alike (Qt Test's
# header reads QT_GUI_LIB, QT_WIDGETS_LIB, QT_NETWORK_LIB and its folder macros; see FcTests.cmake).
# A header that does not match is refused by GCC (-Winvalid-pch, an error in CI builds).
function(fc_precompile_from target other)
  if(FC_PCH)
    target_precompile_headers(${target} REUSE_FROM ${other})
  endif()
endfunction()

# fc_add_pch_owner(<target> <family> <libraries>...): a stub executable that compiles
# cmake/pch/<family>.h for the targets that share it (fc_precompile_from). An executable, so that its
# header is compiled exactly as the programs that use it are; <libraries> give it the headers'
# include paths.
function(fc_add_pch_owner target family)
  add_executable(${target} ${PROJECT_SOURCE_DIR}/cmake/pch/owner.cpp)
  target_link_libraries(${target} PRIVATE Qt6::Widgets Qt6::Network QCoro6::Core QCoro6::Network
    nlohmann_json::nlohmann_json ${ARGN})
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  fc_set_warnings(${target})
  fc_precompile(${target} ${family})
endfunction()
