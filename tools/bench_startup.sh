#!/usr/bin/env bash
# Start-up benchmark: launches the client and a minimal Qt window (tools/startup_reference.cpp) in
# turns on one virtual X display, and reports for each the median time from launch to window mapped
# and to first content painted, then the client's and the reference's resident memory after 20 s
# idle (signed out, no server). Both print their instants through the same start-up trace.
#
#   tools/bench_startup.sh [runs]        (default 15 paired runs; needs a build in build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin="${FC_BUILD_DIR:-$root/build}/bin"
runs=${1:-15}
command -v Xvfb >/dev/null || { echo "installing xvfb"; apt-get install -y -q xvfb >/dev/null; }

work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X${display#:} ]] && break; sleep 0.1; done

mkdir -p "$work"/{config,data,cache,runtime}; chmod 700 "$work/runtime"
export DISPLAY="$display" QT_QPA_PLATFORM=xcb FLOORCAST_STARTUP_TRACE=1
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime"

# Runs one program until it has painted; prints "<mapped ms> <painted ms>".
measure() {
  local log="$work/trace.log" start
  : >"$log"
  start=$(date +%s%N)
  "$@" 2>"$log" &
  local pid=$!
  for _ in $(seq 200); do grep -q '^\[startup\] painted' "$log" && break; sleep 0.05; done
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
  local mapped painted
  mapped=$(awk '/^\[startup\] mapped/ {print $3}' "$log")
  painted=$(awk '/^\[startup\] painted/ {print $3}' "$log")
  echo "$(( (mapped - start) / 1000000 )) $(( (painted - start) / 1000000 ))"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

: >"$work/client" ; : >"$work/reference"
for i in $(seq "$runs"); do
  measure "$bin/startup_reference" >>"$work/reference"
  measure "$bin/floorcast" >>"$work/client"
done

# Resident memory after 20 s idle.
rss_after_idle() {
  "$@" 2>/dev/null &
  local pid=$!
  sleep 20
  local rss
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
  echo $((rss / 1024))
}

printf '%-22s %12s %14s\n' "program ($runs runs)" "mapped (ms)" "painted (ms)"
for name in reference client; do
  printf '%-22s %12s %14s\n' "$name" "$(cut -d' ' -f1 "$work/$name" | median)" "$(cut -d' ' -f2 "$work/$name" | median)"
done
echo "idle resident memory after 20 s: reference $(rss_after_idle "$bin/startup_reference") MB, client $(rss_after_idle "$bin/floorcast") MB"
