# Sourced by the build, test and run scripts: build folder and ccache settings shared by all.
FC_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export FC_ROOT
export FC_BUILD_DIR="${FC_BUILD_DIR:-$FC_ROOT/build}"
# ccache hits across clean clones need paths relative to the clone and a cache outside it.
export CCACHE_BASEDIR="$FC_ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-${HOME:-/root}/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# Precompiled headers: ccache cannot see which macros or time stamps a precompiled header used, so it
# is told to rely on the header's hash (pch_defines, time_macros); and a precompiled header is always
# written moments before the sources that use it are compiled, which ccache would otherwise take for
# a header still being written and not cache (include_file_mtime, include_file_ctime).
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
