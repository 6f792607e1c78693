# fc_add_layer(<target> <folder> [INTERFACE] [PCH <family>]): one library per layer of src/
# (docs/ARCHITECTURE.md), precompiling the third-party headers of its family (cmake/FcPch.cmake).
# fc_layer_include_root(<target> <folder>): the include root alone, for a layer made by hand.
#
# A layer's headers are reached as "<folder>/name.h" through an include root of its own in the build
# tree that holds nothing but a link to src/<folder>. The root is PUBLIC, so a layer sees exactly its
# own folder and the folders of the layers it links, and an include against the direction of the
# layers finds no file and fails to build. The layer's files are listed by the CMakeLists.txt of its
# folder, and a sub-folder's by a CMakeLists.txt of its own that adds them to the same target.
function(fc_layer_include_root target folder)
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  fc_usage_scope(${target} scope PUBLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()

# Sets <out> to INTERFACE for a header-only library and to <otherwise> for any other.
function(fc_usage_scope target out otherwise)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(${out} INTERFACE PARENT_SCOPE)
  else()
    set(${out} ${otherwise} PARENT_SCOPE)
  endif()
endfunction()

function(fc_add_layer target folder)
  cmake_parse_arguments(ARG "INTERFACE" "PCH" "" ${ARGN})
  if(ARG_INTERFACE)
    add_library(${target} INTERFACE)
  else()
    add_library(${target} STATIC)
    fc_set_warnings(${target})
  endif()
  fc_layer_include_root(${target} ${folder})
  if(ARG_PCH)
    fc_precompile(${target} ${ARG_PCH})
  endif()
  if(NOT ARG_INTERFACE)
    fc_unity(${target})
  endif()
endfunction()

# Sources of a library are compiled 16 at a time in one unit, so the project's own heavy headers
# (the protocol's records, the holders) are parsed once per batch instead of once per file. A file
# whose file-local helpers share a name with another file's is listed with fc_unity_apart.
option(FC_UNITY "Compile each library's sources in batches" ON)
function(fc_unity target)
  if(FC_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    # A batch includes its sources, so GCC takes each for a header and warns about the file-local
    # types their coroutine frames and classes hold; only a real header could spread those.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# fc_unity_apart(<file>... [TARGET <target>]): these sources (relative to the calling folder) compile on
# their own. TARGET names the target they join when it was made in another folder (a test family
# folder adding to its layer's test binary).
function(fc_unity_apart)
  cmake_parse_arguments(ARG "" "TARGET" "" ${ARGN})
  set(scope)
  if(ARG_TARGET)
    set(scope TARGET_DIRECTORY ${ARG_TARGET})
  endif()
  set_source_files_properties(${ARG_UNPARSED_ARGUMENTS} ${scope} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
