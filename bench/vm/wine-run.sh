#!/bin/sh
# stickwire64.dll next to wine's own XInputGetState, in the test VM over the
# guest kernel's virtual pads (tests/vm/wine): idle processEvents with 1 and
# 4 pads against XInputGetState of as many user indexes, in alternating
# rounds of one run, then the table with the stand-in's ratio beside it.
# Builds what it needs in the win64 preset; bounded by the VM's time limit.
# usage: bench/vm/wine-run.sh [STAND_IN_JSON]   (the XInput bench's JSON output)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
standin=${1:-}
build=$root/build/win64
out=$root/build/bench/results
mkdir -p "$out"
if ! { cmake --preset win64 && cmake --build --preset win64 -j "$(nproc)" --target \
    stickwire64 real_xinput real_xinput_devices; } >"$out/wine-build.log" 2>&1; then
  cat "$out/wine-build.log"
  exit 1
fi
prefix=$build/tests/windows/wine-prefix
sh "$root/tests/windows/wine.sh" prefix "$prefix" >"$out/wine-prefix.log" 2>&1 ||
  { cat "$out/wine-prefix.log"; exit 1; }
status=0
"$root/tests/vm/wine/run-wine-vm.sh" "$build/bench/vm" "$prefix" \
  "$build/tests/vm/wine/virtual-devices" 600 "/usr:$build" \
  "$build/tests/vm/wine/program" real-xinput.exe bench >"$out/wine-vm.txt" 2>&1 || status=$?
python3 "$here/wine_report.py" "$out/wine-vm.txt" "$standin"
if [ "$status" -ne 0 ]; then
  echo "The wine VM run ended with status $status; its output: $out/wine-vm.txt" >&2
fi
