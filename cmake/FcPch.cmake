# Precompiled headers. The heavy third-party headers (the standard library, Qt, QCoro, nlohmann json,
# GoogleTest) are parsed once per target instead of once per source file. A family header in
# cmake/pch/ names them for the targets on the same libraries:
#   protocol   the standard library and the JSON library (fc_protocol)
#   core       + Qt Core and QCoro's tasks (fc_util)
#   network    + Qt Network (services up to audio, the test peer)
#   widgets    + Qt Widgets (ui, screens, app)
#   tests, tests_widgets   + GoogleTest and Qt Test (test binaries)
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
# be compiled alike: same directory (Qt Test defines the directory's paths), same Qt modules linked
# (each defines QT_<MODULE>_LIB), same options. A header that does not match is refused by GCC
# (-Winvalid-pch, an error in CI builds).
function(fc_precompile_from target other)
  if(FC_PCH)
    target_precompile_headers(${target} REUSE_FROM ${other})
  endif()
endfunction()
