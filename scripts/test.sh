#!/bin/sh
# Builds everything and runs every test: the Windows DLL with its checks
# under wine, the universal macOS dylib (cross-built) with its checks, the
# host build (native and JVM tests, the jar with the Windows, macOS
# and Linux natives, the monitor under Xvfb), the native tests again under
# ASan, UBSan and LeakSanitizer, and the fuzzers for a bounded time.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
. scripts/env.sh

jobs=$(nproc)
run_preset() {
  preset=$1
  shift
  echo "== $preset"
  cmake --preset "$preset" "$@" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs" --no-tests=error
}

run_preset win64
run_preset macos-cross
# The jar takes the natives those two presets built and tested.
run_preset host -DSTICKWIRE_WINDOWS_NATIVE="$PWD/build/win64/stickwire64.dll" \
  -DSTICKWIRE_MACOS_NATIVE="$PWD/build/macos/libstickwire.dylib"
run_preset asan
run_preset fuzz
