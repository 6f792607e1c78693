#!/usr/bin/env bash
# Configures and builds into build/ (Ninja, ccache; FC_JOBS caps the parallel jobs).
#   build.sh [--target <name>]... [cmake configure arguments...]
# Without --target everything is built (the test command needs it all); with it, only the named
# targets and what they need (the run command builds the client and the development server only).
set -euo pipefail
source "$(dirname "$0")/env.sh"
targets=()
configure=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --target)
      [[ $# -ge 2 ]] || { echo "build.sh: --target needs a name" >&2; exit 2; }
      targets+=(--target "$2")
      shift 2
      ;;
    *)
      configure+=("$1")
      shift
      ;;
  esac
done
werror=OFF
[[ "${CI:-}" == "true" ]] && werror=ON
cmake -S "$FC_ROOT" -B "$FC_BUILD_DIR" -G Ninja -DFC_WERROR="$werror" ${configure[@]+"${configure[@]}"} >/dev/null
cmake --build "$FC_BUILD_DIR" --parallel "${FC_JOBS:-$(nproc)}" ${targets[@]+"${targets[@]}"}
