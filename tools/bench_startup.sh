#!/usr/bin/env bash
# Start-up benchmark: launches the client and a minimal Qt window (tools/startup_reference.cpp) in
# turns on one virtual X display, and reports for each the median time from launch to every step of
# its start-up trace (FLOORCAST_STARTUP_TRACE): the window mapped and first painted for both, and for
# the client the steps of its start up to "form", the window painted with the sign-in form (after
# "[app] started"); then the client's and the reference's resident memory after 20 s idle (signed
# out, no server).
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

# Runs one program until the mark given first has been written; prints "<mark> <ms>" for every
# "[startup] <mark> <ns>" line, in the order written.
measure() {
  local until=$1 log="$work/trace.log" start
  shift
  : >"$log"
  start=$(date +%s%N)
  "$@" 2>"$log" &
  local pid=$!
  for _ in $(seq 200); do grep -q "^\[startup\] $until " "$log" && break; sleep 0.05; done
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
  awk -v start="$start" '/^\[startup\] / {ns = $NF; $1 = ""; $NF = ""; gsub(/^ +| +$/, ""); printf "%s\t%d\n", $0, (ns - start) / 1000000}' "$log"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

: >"$work/client" ; : >"$work/reference"
for i in $(seq "$runs"); do
  measure painted "$bin/startup_reference" >>"$work/reference"
  measure form "$bin/floorcast" >>"$work/client"
done

# Median of each mark, in the order of the client's first run.
marks() { awk -F'\t' '!seen[$1]++ {print $1}' "$1"; }
mark_median() { awk -F'\t' -v m="$2" '$1 == m {print $2}' "$1" | median; }
printf '%-30s %10s\n' "median of $runs runs" "ms"
echo "reference (bare Qt window)"
while read -r mark; do printf '  %-28s %10s\n' "$mark" "$(mark_median "$work/reference" "$mark")"; done < <(marks "$work/reference")
echo "client"
while read -r mark; do printf '  %-28s %10s\n' "$mark" "$(mark_median "$work/client" "$mark")"; done < <(marks "$work/client")
ref=$(mark_median "$work/reference" painted)
form=$(mark_median "$work/client" form)
awk -v f="$form" -v r="$ref" 'BEGIN {printf "sign-in form painted / reference painted: %.1f× (goal within 3×)\n", f / r}'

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

echo "idle resident memory after 20 s: reference $(rss_after_idle "$bin/startup_reference") MB, client $(rss_after_idle "$bin/floorcast") MB"
