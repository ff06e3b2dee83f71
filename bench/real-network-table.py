#!/usr/bin/env python3
"""Prints the tables of bench/real-network.sh from its runs (one tab-separated line each).

    real-network-table.py RUNS.tsv

Each figure is the median of the runs of one tool in one condition; "ratio" is the
tool's median wall time over curl's (the floor) in the same condition, or over wget2's
in the defaults part. A status other than 0 is shown once per tool (e.g. "timeout",
or wget's 8 for an answer such as 404).
"""
import collections
import statistics
import sys

FIELDS = ("part site pages latency protocol rate n tool run status wall cpu rss "
          "connections requests first1 first2").split()
PROTOCOLS = {"http": "HTTP/1.1", "h1s": "HTTPS h1", "h2": "HTTPS h2"}


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def number(text):
    try:
        return float(text)
    except ValueError:
        return None


def text(value, form):
    return "-" if value is None else form.format(value)


def load(path):
    cells = collections.OrderedDict()  # condition -> tool -> [runs]
    with open(path) as f:
        for line in f:
            run = dict(zip(FIELDS, line.rstrip("\n").split("\t")))
            condition = tuple(run[k] for k in ("part", "site", "pages", "latency", "protocol", "rate", "n"))
            cells.setdefault(condition, collections.OrderedDict()).setdefault(run["tool"], []).append(run)
    return cells


def figures(runs):
    m = {k: median(number(r[k]) for r in runs)
         for k in ("wall", "cpu", "rss", "connections", "requests", "first1", "first2")}
    m["status"] = ",".join(sorted({r["status"] for r in runs} - {"0"})) or "0"
    m["runs"] = len(runs)
    return m


def grid_table(cells, part, reference, extra=()):
    rows = [(c, t) for c in cells if c[0] == part for t in cells[c]]
    if not rows:
        return
    head = ["site", "rtt ms", "protocol", "rate", "N", "tool", "wall s", "ratio", "conns", "requests",
            "cpu s", "peak MB"] + [title for title, _ in extra] + ["status"]
    table = [head]
    for condition, tool in rows:
        _, site, pages, latency, protocol, rate, n = condition
        m = figures(cells[condition][tool])
        base = cells[condition].get(reference)
        ratio = m["wall"] / figures(base)["wall"] if base and m["wall"] and figures(base)["wall"] else None
        name = site if site != "synthetic" else f"synthetic {int(pages):,}"
        table.append([name, latency, PROTOCOLS.get(protocol, protocol), rate, n, tool, text(m["wall"], "{:.3f}"),
                      text(ratio, "{:.2f}"), text(m["connections"], "{:.0f}"), text(m["requests"], "{:.0f}"),
                      text(m["cpu"], "{:.2f}"), text(m["rss"] and m["rss"] / 1024, "{:.0f}")] +
                     [text(m[key], "{:.2f}") for _, key in extra] + [m["status"]])
    print_table(table)


def cost_table(cells):
    rows = [(c, t) for c in cells if c[0] == "cost" for t in cells[c]]
    if not rows:
        return
    table = [["pages", "tool", "requests", "wall s", "cpu s", "cpu µs/request", "x smallest", "peak MB", "status"]]
    smallest = {}
    for condition, tool in rows:
        m = figures(cells[condition][tool])
        per = m["cpu"] * 1e6 / m["requests"] if m["cpu"] is not None and m["requests"] else None
        smallest.setdefault(tool, per)
        grow = per / smallest[tool] if per and smallest[tool] else None
        table.append([f"{int(condition[2]):,}", tool, text(m["requests"], "{:.0f}"), text(m["wall"], "{:.2f}"),
                      text(m["cpu"], "{:.2f}"), text(per, "{:.0f}"), text(grow, "{:.2f}"),
                      text(m["rss"] and m["rss"] / 1024, "{:.0f}"), m["status"]])
    print_table(table)


def print_table(table):
    widths = [max(len(str(row[i])) for row in table) for i in range(len(table[0]))]
    for row in table:
        print("  ".join(str(v).rjust(w) if i >= 1 else str(v).ljust(w) for i, (v, w) in enumerate(zip(row, widths))))
    print()


def main(path):
    cells = load(path)
    parts = {c[0] for c in cells}
    if "grid" in parts:
        print("Grid: each tool against the curl floor over the same addresses (medians)")
        grid_table(cells, "grid", "curl")
    if "stress" in parts:
        print("Slow-file site: 8 MB picture first, 100 + 1,000 pages; s after start when level 1 and 2 were first asked")
        grid_table(cells, "stress", "curl", extra=[("level 1 at", "first1"), ("level 2 at", "first2")])
    if "cost" in parts:
        print("Cost per page: synthetic site without pictures, no latency, 4 connections")
        cost_table(cells)
    if "defaults" in parts:
        print("Defaults: each tool with its own defaults; ratio to wget2")
        grid_table(cells, "defaults", "wget2")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
