# Sourced by the build, test and run scripts: build folder and ccache settings shared by all.
FC_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export FC_ROOT
export FC_BUILD_DIR="${FC_BUILD_DIR:-$FC_ROOT/build}"
# ccache hits across clean clones need paths relative to the clone and a cache outside it.
export CCACHE_BASEDIR="$FC_ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-${HOME:-/root}/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
