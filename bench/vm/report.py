#!/usr/bin/env python3
"""Turns the peer benchmark's lines from the VM into one table.

usage: report.py VM_OUTPUT
Reads the "peer-bench:" lines that the guest printed; a missed goal is
marked, never an error.
"""
import os
import re
import sys

# bench/table.py, one folder up; no bytecode cache in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from table import print_table, status

TIME = re.compile(r"peer-bench: time (\S+) pads=(\d+) per=(\S+) stickwire_ns=(\S+) sdl_ns=(\S+) "
                  r"ratio=(\S+) write_only_ns=(\S+)")
CALLS = re.compile(r"peer-bench: syscalls (\S+) (\S+) pads=(\d+) per_frame=(\S+) calls=(\S+)")


def read(path):
    times, calls, notes = {}, {}, []
    with open(path, errors="replace") as handle:
        for line in handle:
            found = TIME.search(line)
            if found:
                name, pads = found.group(1), int(found.group(2))
                times[(name, pads)] = {
                    "per": found.group(3), "lib": float(found.group(4)), "sdl": float(found.group(5)),
                    "write": float(found.group(7))}
                continue
            found = CALLS.search(line)
            if found:
                calls[(found.group(1), int(found.group(3)), found.group(2))] = (
                    float(found.group(4)), found.group(5))
                continue
            if "peer-bench:" in line and ("FAILED" in line or "heard" in line or "found" in line
                                          or "failed" in line or "SDL " in line or "done" in line):
                notes.append(line.strip().split("peer-bench: ", 1)[1])
            elif "linux_real_kernel: kernel" in line:
                notes.append(line.strip().split("linux_real_kernel: ", 1)[1])
    return times, calls, notes


def fmt(value, digits=0):
    return "-" if value is None else f"{value:.{digits}f}"


def main():
    times, calls, notes = read(sys.argv[1])
    print("\nLinux backend and SDL2's joystick subsystem, real kernel in the test VM")
    for note in notes:
        print(f"  {note}")
    if not times:
        print("  (no figures: the VM run did not get to them)")
        return
    header = ("case", "ns stickwire", "ns SDL2", "ratio", "ns writes alone", "calls/frame stickwire",
              "calls/frame SDL2", "goal", "status")
    rows = []
    cases = [("idle", 1, "idle frame, 1 pad"), ("idle", 4, "idle frame, 4 pads"),
             ("idle", 16, "idle frame, 16 pads"), ("burst1", 1, "per event, burst 1 (1 pad)"),
             ("burst64", 1, "per event, burst 64 (1 pad)"),
             ("burst1024", 16, "per event, burst 1024 (16 pads x 64)")]
    idle_calls = [calls.get(("idle", pads, "stickwire"), (None, ""))[0] for pads in (1, 4, 16)]
    calls_flat = None not in idle_calls and len(set(idle_calls)) == 1
    for name, pads, label in cases:
        figure = times.get((name, pads))
        lib_calls = calls.get((name, pads, "stickwire"), (None, ""))[0]
        sdl_calls = calls.get((name, pads, "SDL2"), (None, ""))[0]
        if figure is None:
            rows.append((label, "-", "-", "-", "-", fmt(lib_calls, 2), fmt(sdl_calls, 2), "-", "FAILED"))
            continue
        ratio = figure["lib"] / figure["sdl"]
        if name == "idle" and pads == 16:
            goal, met = "<0.3 of SDL2", ratio < 0.3
        elif name == "idle":
            goal, met = "calls flat in pads", calls_flat
        else:
            goal, met = "<=0.3 of SDL2", ratio <= 0.3
        rows.append((label, fmt(figure["lib"]), fmt(figure["sdl"]), fmt(ratio, 3),
                     fmt(figure["write"]) if figure["per"] == "event" else "-",
                     fmt(lib_calls, 2), fmt(sdl_calls, 2), goal, status(met)))
    print_table(header, rows)
    one, sixteen = times.get(("idle", 1)), times.get(("idle", 16))
    if one and sixteen:
        print("\nIdle frame growth from 1 to 16 pads (ns per added pad, and 16-pad frame / 1-pad frame):")
        for side, key in (("stickwire", "lib"), ("SDL2", "sdl")):
            print(f"  {side}: {fmt((sixteen[key] - one[key]) / 15)} ns per pad, "
                  f"x{sixteen[key] / one[key]:.2f}")
    print("\nSystem calls per frame by name (strace in the guest; the bench's own writes left out):")
    for (name, pads, side), (per_frame, names) in sorted(calls.items()):
        print(f"  {name} pads={pads} {side}: {names}")


main()
