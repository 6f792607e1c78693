#!/usr/bin/env bash
# Configures and builds everything into build/ (Ninja, ccache; FC_JOBS caps the parallel jobs). Extra arguments go to cmake's configure step.
set -euo pipefail
source "$(dirname "$0")/env.sh"
werror=OFF
[[ "${CI:-}" == "true" ]] && werror=ON
cmake -S "$FC_ROOT" -B "$FC_BUILD_DIR" -G Ninja -DFC_WERROR="$werror" "$@" >/dev/null
cmake --build "$FC_BUILD_DIR" --parallel "${FC_JOBS:-$(nproc)}"
