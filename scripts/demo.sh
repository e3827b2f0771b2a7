#!/bin/sh
# Builds the libraries, stickwire.jar and the monitor, then runs GamepadMonitor:
# a window when there is a display, the text mode in a terminal without one.
# With real controllers it shows them live; otherwise (as on a build machine)
# it plays a scripted session on the stand-in platforms.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
. scripts/env.sh

jobs=$(nproc)
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j "$jobs" >/dev/null
cmake --preset host -DSTICKWIRE_WINDOWS_NATIVE="$PWD/build/win64/stickwire64.dll" >/dev/null
cmake --build --preset host -j "$jobs" >/dev/null

echo "stickwire.jar:      build/host/java/stickwire.jar"
echo "stickwire64.dll:    build/win64/stickwire64.dll"
echo "libstickwire.so:    build/host/backends/linux/libstickwire.so"
if [ -n "${DISPLAY:-}" ]; then
  exec build/host/demo/gamepad-monitor "$@"
else
  exec build/host/demo/gamepad-monitor --scripted --text "$@"
fi
