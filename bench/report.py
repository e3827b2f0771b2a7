#!/usr/bin/env python3
"""Turns the benchmark outputs into one table with the targets marked.

usage: report.py XINPUT_JSON HID_JSON JVM_TXT
The JSON files come from Google Benchmark (with repetitions: the medians are
used); the JVM file holds the RESULT lines of UpcallBench. A missing input
leaves its rows out. A missed target is marked, never an error.
"""
import os
import sys

# bench/table.py, found beside this script; no bytecode cache in the source tree.
sys.dont_write_bytecode = True
from table import medians, print_table, status


def ns(run):
    """Real time per iteration in nanoseconds."""
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[run.get("time_unit", "ns")]
    return run["real_time"] * scale


def fmt(value, digits=1):
    return "-" if value is None else f"{value:.{digits}f}"


rows = []


def row(case, value, floor, allocations, target, met):
    ratio = value / floor if value is not None and floor else None
    rows.append((case, fmt(value), fmt(floor), fmt(ratio, 2), allocations, target, status(met)))
    return ratio


def xinput_rows(runs):
    if not runs:
        return
    reads1 = ns(runs["BM_floor_stateReads/1"])
    reads4 = ns(runs["BM_floor_stateReads/4"])
    notify = ns(runs["BM_floor_readAndNotify"])
    cases = [
        ("BM_processEvents_idle/0", "XInput processEvents, no controller", None, False),
        ("BM_processEvents_idle/1", "XInput processEvents, 1 idle", reads1, False),
        ("BM_processEvents_idle/4", "XInput processEvents, 4 idle", reads4, True),
        ("BM_processEvents_oneButton", "XInput processEvents, 1 button change", notify, False),
        ("BM_processEvents_oneAxis", "XInput processEvents, 1 axis change", notify, False),
    ]
    for name, case, floor, ratioTarget in cases:
        run = runs[name]
        allocations = run["allocs_per_call"]
        value = ns(run)
        met = allocations == 0
        target = "0 allocs"
        if ratioTarget:
            met = met and value <= 1.5 * floor
            target = "<=1.5x floor, 0 allocs"
        row(case, value, floor, f"{allocations:g}/call", target, met)


def hid_rows(runs):
    if not runs:
        return
    for burst in (1, 64, 4096):
        run = runs[f"BM_hid_burst/{burst}"]
        floor = runs[f"BM_floor_hid_readAndNotify/{burst}"]["per_value"] * 1e9
        allocations = run["allocs_per_event"]
        row(f"HID value to callback, burst {burst}", run["per_value"] * 1e9, floor,
            f"{allocations:.2f}/event", "<=1 small alloc/event", allocations <= 1.0)


def jvm_rows(path):
    if not path or not os.path.exists(path):
        return
    labels = {
        "jvm_all_changes": "JVM end to end, 4 pads x 20 changes",
        "jvm_one_axis": "JVM end to end, 1 axis change",
        "jvm_standard_all_changes": "JVM standard view beside the raw listener, 4 pads x 20 changes",
    }
    with open(path) as handle:
        for line in handle:
            parts = line.split()
            if len(parts) != 6 or parts[0] != "RESULT":
                continue
            name, events, e2e, bare = parts[1], int(parts[2]), float(parts[3]), float(parts[4])
            label = labels.get(name, name) + f" ({events}/frame)"
            if name.startswith("jvm_standard"):
                # Its floor is the raw listener alone, measured in the same rounds.
                row(label, e2e, bare, "-", "<=2x raw listener", e2e <= 2.0 * bare)
            else:
                row(label, e2e, bare, "-", "<=1.25x bare upcalls", e2e <= 1.25 * bare)


xinput_rows(medians(sys.argv[1] if len(sys.argv) > 1 else None))
hid_rows(medians(sys.argv[2] if len(sys.argv) > 2 else None))
jvm_rows(sys.argv[3] if len(sys.argv) > 3 else None)

print_table(("case", "ns per call/event", "floor ns", "ratio", "allocations", "target", "status"), rows)

print()
print("Floors: XInput idle = the stand-in's XInputGetState for as many controllers;")
print("XInput change = scripting, one state read, one counter reading and one callback call;")
print("HID = the five value getters and one callback call per value; JVM = the same")
print("scripting downcall plus one native making the same upcalls (GetEnv,")
print("CallStaticVoidMethodV, ExceptionCheck). Medians of interleaved repetitions.")
