#!/bin/sh
# Builds everything and runs every test: the host build (native and JVM
# tests), the native tests again under ASan and UBSan, the Windows DLL with
# its checks under wine, and the fuzzers for a bounded time.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
. scripts/env.sh

jobs=$(nproc)
for preset in host asan win64; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs" --no-tests=error
done
