#!/usr/bin/env python3
"""The wine idle figures from the test VM beside the XInput stand-in's.

usage: wine_report.py WINE_VM_OUTPUT [XINPUT_JSON]
Reads the "wine-bench:" lines of the guest; the stand-in's ratio comes from
the XInput benchmark's JSON (BM_processEvents_idle/N over BM_floor_stateReads/N).
"""
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from table import medians, print_table

IDLE = re.compile(r"wine-bench: idle pads=(\d+) stickwire_ns=(\S+) xinput_ns=(\S+) ratio=(\S+) bridge_ns=(\S+)")


def standin_ratios(path):
    """Pads -> the stand-in's idle processEvents over its floor, from the medians."""
    times = {name: run["real_time"] for name, run in medians(path).items()}
    ratios = {}
    for pads in (1, 4):
        ours, floor = times.get(f"BM_processEvents_idle/{pads}"), times.get(f"BM_floor_stateReads/{pads}")
        if ours and floor:
            ratios[pads] = ours / floor
    return ratios


def main():
    figures = {}
    with open(sys.argv[1], errors="replace") as handle:
        for line in handle:
            found = IDLE.search(line)
            if found:
                figures[int(found.group(1))] = tuple(float(found.group(index)) for index in range(2, 6))
    standin = standin_ratios(sys.argv[2] if len(sys.argv) > 2 else None)
    print("\nstickwire64.dll over wine's own XInput in the test VM (software emulation), idle")
    print("processEvents (through its JNI export) against XInputGetState of as many user indexes")
    if not figures:
        print("  (no figures: the VM run did not get to them)")
        return
    rows = []
    for pads in (1, 4):
        figure = figures.get(pads)
        if figure is None:
            rows.append((f"{pads} idle", "-", "-", "-", "-", "-"))
            continue
        stand = standin.get(pads)
        rows.append((f"{pads} idle", f"{figure[0]:.0f}", f"{figure[1]:.0f}", f"{figure[2]:.2f}",
                     "-" if stand is None else f"{stand:.2f}", f"{figure[3]:.0f}"))
    print_table(("pads", "ns processEvents", "ns XInputGetState x pads", "ratio (wine)",
                 "ratio (stand-in)", "ns numDevices"), rows)
    print("The stand-in's ratio is the native Gamepad_processEvents over its stand-in's XInputGetState;")
    print("wine's includes the JNI export's own cost, which numDevices, a call that does nothing else,")
    print("shows. Medians of 15 alternating rounds of 100 ms each.")


main()
