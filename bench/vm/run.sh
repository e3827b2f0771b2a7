#!/bin/sh
# The Linux backend next to SDL2 on the real kernel: boots the test VM
# (tests/vm/run-vm.sh) with the peer benchmark as its device maker, then
# prints the comparison table. Bounded by the VM's time limit.
# usage: bench/vm/run.sh BUILD_DIR [--quick]   (BUILD_DIR: the bench preset's build folder)
set -eu
build=$(cd "$1" && pwd)
quick=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$build/bench/vm
mkdir -p "$work"

# Rounds per case and milliseconds per round, read by the guest through the
# shared build folder.
if [ "$quick" = "--quick" ]; then
  echo "3 20" >"$work/peer-bench.conf"
else
  echo "15 40" >"$work/peer-bench.conf"
fi

java=$(readlink -f "$(command -v java)")
status=0
"$root/tests/vm/run-vm.sh" "$work" "$build/bench/peer-bench" "$here/wait-for-bench.sh" 1200 \
  "/usr:$build" "$java" >"$work/vm.txt" 2>&1 || status=$?
python3 "$here/report.py" "$work/vm.txt"
if [ "$status" -ne 0 ]; then
  echo "The VM run ended with status $status; its output: $work/vm.txt" >&2
fi
