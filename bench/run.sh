#!/bin/sh
# Builds the bench preset, runs the native benchmarks (XInput, HID) and the
# JVM benchmark, and prints one table with the targets marked; then the
# Linux backend next to SDL2 on the real kernel in the test VM, as a second
# table (bench/vm/run.sh; several minutes under emulation), and
# stickwire64.dll's idle polling next to wine's XInputGetState in the same
# VM (bench/vm/wine-run.sh). A missed target is reported in the table; it
# does not fail the run.
# usage: bench/run.sh [--quick]   (--quick: fewer repetitions, for a smoke run)
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
. scripts/env.sh

# Many short repetitions: on a shared machine a burst of other work then
# spoils a few of them, and the medians stay put.
repetitions=15
min_time=0.25
rounds=61
round_millis=50
if [ "${1:-}" = "--quick" ]; then
  repetitions=3
  min_time=0.05
  rounds=11
  round_millis=20
fi

build=build/bench
out=$build/results
mkdir -p "$out"
# Quiet unless something fails; then the log tells why.
if ! { cmake --preset bench && cmake --build --preset bench -j "$(nproc)" --target \
    stickwire_bench_xinput stickwire_bench_hid stickwire_bench_jni stickwire_bench_jar \
    stickwire_peer_bench; } >"$out/build.log" 2>&1; then
  cat "$out/build.log"
  exit 1
fi

# Repetitions interleaved at random, so that drift of a shared machine hits
# floor and library runs alike; the report takes the medians.
native() {
  "$build/bench/$1" --benchmark_repetitions=$repetitions --benchmark_min_time=$min_time \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_out_format=json --benchmark_out="$out/$2.json" >"$out/$2.txt" 2>&1 \
    || { cat "$out/$2.txt"; exit 1; }
}
echo "running the XInput benchmarks" >&2
native stickwire_bench_xinput xinput
echo "running the HID benchmarks" >&2
native stickwire_bench_hid hid
echo "running the JVM benchmark" >&2
java -cp "$build/bench/stickwire-bench.jar:$build/java/stickwire-classes.jar" \
  com.corvanite.input.gamepad.bench.UpcallBench "$PWD/$build/bench/libstickwire_bench_jni.so" \
  $rounds $round_millis >"$out/jvm.txt" 2>&1 || { cat "$out/jvm.txt"; exit 1; }

python3 bench/report.py "$out/xinput.json" "$out/hid.json" "$out/jvm.txt" | tee "$out/table.md"

# The mappings at start: the shipped table and a 2,000-line file, in a JVM of their own.
echo "running the mapping-table benchmark" >&2
java -cp "$build/bench/stickwire-bench.jar:$build/java/stickwire-classes.jar" \
  com.corvanite.input.gamepad.bench.MappingLoadBench $((rounds < 11 ? 11 : rounds)) \
  >"$out/mappings.md" 2>&1 || { cat "$out/mappings.md"; exit 1; }
cat "$out/mappings.md"

echo "running the Linux backend and SDL2 in the test VM" >&2
bench/vm/run.sh "$build" "${1:-}" | tee "$out/vm-table.md"

echo "running stickwire64.dll over wine's XInput in the test VM" >&2
bench/vm/wine-run.sh "$PWD/$out/xinput.json" | tee "$out/wine-table.md"
