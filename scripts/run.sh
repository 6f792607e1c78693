#!/usr/bin/env bash
# Installs what is missing, builds, and starts the client.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/install-deps.sh"
source "$here/env.sh"
"$here/build.sh"
client="$FC_BUILD_DIR/src/host/floorcast"
if [[ ! -x "$client" ]]; then
  echo "Built everything. The desktop client itself is not part of this build yet, so there is nothing to start."
  exit 0
fi
exec "$client" "$@"
