"""The table both benchmark reports print: Markdown rows, each column as wide
as its widest cell, and the mark of a goal; and the medians of a Google
Benchmark output they read."""
import json
import os


def medians(path):
    """Benchmark name -> its median entry (or its only entry without repetitions);
    empty when there is no such file."""
    if not path or not os.path.exists(path):
        return {}
    with open(path) as handle:
        runs = json.load(handle)["benchmarks"]
    found = {}
    for run in runs:
        name = run.get("run_name", run["name"])
        if run.get("run_type") == "aggregate":
            if run.get("aggregate_name") == "median":
                found[name] = run
        elif name not in found:
            found[name] = run
    return found


def status(met):
    """A missed goal is marked, never an error."""
    return "met" if met else "MISSED"


def print_table(header, rows):
    widths = [max(len(str(row[index])) for row in rows + [header]) for index in range(len(header))]

    def line(cells):
        return "| " + " | ".join(str(c).ljust(w) for c, w in zip(cells, widths)) + " |"

    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for row in rows:
        print(line(row))
