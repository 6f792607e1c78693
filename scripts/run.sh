#!/usr/bin/env bash
# Installs what is missing, builds what it runs (the client, the application library it loads and the
# development server; not the tests), starts the local development server on 127.0.0.1:8787 (unless
# something already listens there; it keeps its data in its default data folder) and then the
# client, which connects to it by default.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/install-deps.sh"
source "$here/env.sh"
"$here/build.sh" --target floorcast --target floorcast_app --target floorcast_web --target floorcast-devserver

client="$FC_BUILD_DIR/bin/floorcast"
server="$FC_BUILD_DIR/tests/peer/floorcast-devserver"

if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "No desktop display found (DISPLAY / WAYLAND_DISPLAY are unset)."
  echo "Start this from a desktop session, or set QT_QPA_PLATFORM=offscreen to run without a window."
  exit 1
fi

server_pid=""
cleanup() { [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null || true; }
trap cleanup EXIT
if ! (exec 3<>/dev/tcp/127.0.0.1/8787) 2>/dev/null; then
  log="$FC_BUILD_DIR/devserver.log"
  "$server" --port 8787 >"$log" 2>&1 &
  server_pid=$!
  # Its first lines say where it listens and where it keeps its data (or why it could not start).
  for _ in $(seq 100); do
    grep -q "Data folder" "$log" && break
    kill -0 "$server_pid" 2>/dev/null || { cat "$log"; exit 1; }
    sleep 0.1
  done
  grep -v "^\[devserver\]" "$log" | head -n 5
  echo "  Log: $log"
fi
"$client" "$@"
