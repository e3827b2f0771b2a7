"""The table both benchmark reports print: Markdown rows, each column as wide
as its widest cell, and the mark of a goal."""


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
