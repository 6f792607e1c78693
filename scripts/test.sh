#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite headless.
# Tests get private XDG folders, a user-mode pulseaudio with null devices, and a D-Bus session
# with an unlocked gnome-keyring so the real secure-store test can run, and on which the
# accessibility bus starts when the screen reader's tests first ask for it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/install-deps.sh"
source "$here/env.sh"
"$here/build.sh"

work="$FC_BUILD_DIR/test-home"
rm -rf "$work" && mkdir -p "$work"/{runtime,data,config,cache}
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
[[ "${CI:-}" == "true" ]] && export REQUIRE_KEYCHAIN=1
# The screen reader's journeys read the application through the desktop's accessibility bus (the
# session bus below starts it); each runs on a virtual display of its own and fails without one.
export FC_REQUIRE_BUS=1

pulse_pid=""
cleanup() { [[ -n "$pulse_pid" ]] && kill "$pulse_pid" 2>/dev/null || true; }
trap cleanup EXIT
if command -v pulseaudio >/dev/null; then
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes \
    -L "module-native-protocol-unix socket=$work/pulse.sock auth-anonymous=1" \
    -L "module-null-sink sink_name=speaker" \
    -L "module-null-source source_name=mic rate=16000 channels=1 max_latency_msec=20" \
    >"$work/pulse.log" 2>&1 &
  pulse_pid=$!
  export PULSE_SERVER="unix:$work/pulse.sock"
fi

cd "$FC_BUILD_DIR"
ctest_cmd=(ctest --output-on-failure --timeout 300 -j"$(nproc)")
dbus-run-session -- sh -c 'echo "" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec "$@"' sh "${ctest_cmd[@]}"
