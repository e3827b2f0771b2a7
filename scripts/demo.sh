#!/bin/sh
# Builds stickwire.jar (with the Windows, macOS and Linux natives) and the
# monitor, then runs GamepadMonitor: a window when there is a display, the
# text mode in a terminal without one. With real controllers it shows them
# live; otherwise (as on a build machine) it plays a scripted session on the
# stand-in platforms. Installs only what that needs; the package and build
# output goes to build/demo.log.
set -eu
cd "$(dirname "$0")/.."
mkdir -p build
log=build/demo.log
echo "Preparing the demo (packages and build, some minutes the first time; output in $log)"
prepare() {
  scripts/setup.sh demo
  . scripts/env.sh
  cmake --preset host
  cmake --build --preset host -j "$(nproc)" --target gamepad_monitor stickwire_jar
}
if ! (prepare) >"$log" 2>&1; then
  tail -n 30 "$log"
  echo "The demo could not be prepared: see $log"
  exit 1
fi
. scripts/env.sh
echo "stickwire.jar: build/host/java/stickwire.jar"
if [ -n "${DISPLAY:-}" ]; then
  exec build/host/demo/gamepad-monitor "$@"
else
  exec build/host/demo/gamepad-monitor --scripted --text "$@"
fi
