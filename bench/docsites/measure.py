"""Captures the served site with vesk-capture, wget and wget2 and prints one table: pages
reachable and saved, dangling local references by kind, links still to the server,
pages whose visible text changed, wall time, peak memory and requests.

Run by measure.sh inside serve.sh's namespace: python3 measure.py LEVELS"""

import os
import sys

from copies import Copy
from pageparts import KINDS
from runs import Run, commands, served_site, take_interrupts, warm_up, work_folder

EXAMPLES = 5


def main():
    take_interrupts()
    levels = int(sys.argv[1])
    minutes = int(os.environ.get("MINUTES", "10"))
    tools = os.environ.get("TOOLS", "vesk-capture wget wget2").split()
    with work_folder(f"{os.environ['SITE_NAME']}-{levels}") as work:
        measure(served_site(), levels, minutes, tools, work)


def measure(site, levels, minutes, tools, work):
    warm_up(site.root)
    reachable = site.reachable(levels)
    original = {"missing": site.missing_references(list(reachable))}
    results = {}
    for tool, (argv, cwd, dest) in commands(tools, levels, minutes, site.start_url, work).items():
        print(f"running {tool} ...", file=sys.stderr, flush=True)
        run = Run(tool, argv, cwd, dest, minutes * 60 + 60, os.environ["SITE_ACCESS_LOG"], work)
        results[tool] = (run, examine(Copy(dest, site), site, reachable))

    name = os.environ["SITE_NAME"]
    print(f"\n== {name}: {site.start_url} served from {site.root}")
    print(f"   levels {levels}: the start page is level 0, pages down to level {levels - 1} are within "
          f"the limit; time limit {minutes} min")
    for tool, (run, _) in results.items():
        print(f"   {tool}: {' '.join(run.argv)}")
    print_table(reachable, original, results)
    print_details(results)


def examine(copy, site, reachable):
    """The figures of one copy."""
    originals = copy.originals()
    saved = set(originals.values())
    texts = []
    for page, source in sorted(originals.items()):
        mine, theirs = copy.parts(page).text, site.parts(source).text
        if mine != theirs:
            texts.append((page, source, mine, theirs))
    return {
        "files": len(copy.files),
        "bytes": sum(os.path.getsize(os.path.join(copy.dest, f)) for f in copy.files),
        "folder": copy.folder,
        "saved": saved,
        "missing": [p for p in reachable if p not in saved],
        "beyond": sorted(saved - set(reachable)),
        "unmapped": sorted(set(copy.site_pages()) - set(originals)),
        "dangling": copy.dangling(),
        "network": copy.network_links(),
        "error_page": copy.error_page_links(),
        "reasons": copy.reasons_table(),
        "compared": len(originals),
        "texts": texts,
    }


def print_table(reachable, original, results):
    columns = ["original"] + list(results)
    rows = []

    def row(label, original_value, values):
        rows.append([label, str(original_value)] + [str(v) for v in values])

    figures = [f for _, f in results.values()]
    runs = [r for r, _ in results.values()]
    row("exit status", "", [r.status + (" (time limit)" if r.stopped else "") for r in runs])
    row("wall time (s)", "", [f"{r.wall:.2f}" for r in runs])
    row("peak memory (MB)", "", [f"{r.peak_mb:.1f}" for r in runs])
    requests = [r.request_figures() for r in runs]
    row("requests to the server", "", [q[0] for q in requests])
    row("  distinct addresses", "", [q[1] for q in requests])
    row("  most asked address (times)", "", [q[2][1] for q in requests])
    row("  answers other than 200", "", [q[3] for q in requests])
    row("files saved", "", [f["files"] for f in figures])
    row("bytes saved", "", [f["bytes"] for f in figures])
    row("pages reachable within the limit", len(reachable), ["" for _ in figures])
    row("pages saved (distinct originals)", "", [len(f["saved"]) for f in figures])
    row("  of them reachable within the limit", "", [len(f["saved"]) - len(f["beyond"]) for f in figures])
    row("  beyond the limit", "", [len(f["beyond"]) for f in figures])
    row("reachable pages missing", "", [len(f["missing"]) for f in figures])
    row("saved pages that are no original page", "", [len(f["unmapped"]) for f in figures])
    missing = original["missing"]
    row("local references checked", sum(c[0] for c in missing.values()),
        [sum(c[0] for c in f["dangling"].values()) for f in figures])
    row("dangling local references", sum(len(c[1]) for c in missing.values()),
        [sum(len(c[1]) for c in f["dangling"].values()) for f in figures])
    for kind in KINDS:
        row(f"  {kind}", _of(missing, kind), [_of(f["dangling"], kind) for f in figures])
    row("links still to the server", "", [len(f["network"]) for f in figures])
    row("error-page links to files served in the site", "",
        [sum(len(v) for v in f["error_page"].values()) for f in figures])
    for code in sorted({c for f in figures for c in f["error_page"]}):
        row(f"  reason {code}", "", [len(f["error_page"].get(code, [])) for f in figures])
    row("pages compared (visible text)", "", [f["compared"] for f in figures])
    row("pages whose visible text differs", "", [len(f["texts"]) for f in figures])

    widths = [max(len(r[i]) if i < len(r) else 0 for r in rows + [[""] + columns]) for i in range(len(columns) + 1)]
    print("  ".join([" " * widths[0]] + [c.rjust(w) for c, w in zip(columns, widths[1:])]))
    for r in rows:
        print("  ".join([r[0].ljust(widths[0])] + [v.rjust(w) for v, w in zip(r[1:], widths[1:])]))
    print("   (dangling: broken / checked; \"original\": the reachable pages and their style "
          "sheets on the server)")


def _of(counts, kind):
    checked, broken = counts.get(kind, (0, []))
    return f"{len(broken)} / {checked}"


def print_details(results):
    for tool, (run, f) in results.items():
        print(f"\n-- {tool}")
        if run.stopped or run.status not in ("0", "8"):
            print(f"   exit {run.status}; last output: {run.output_tail.strip()[-300:]!r}")
        if run.requests:
            uri, times = run.request_figures()[2]
            print(f"   most asked address: {uri} ({times} times)")
        _list("reachable pages missing", f["missing"])
        _list("pages saved beyond the limit", f["beyond"])
        _list("saved pages that are no original page", f["unmapped"])
        for kind, (_, broken) in sorted(f["dangling"].items(), key=lambda k: KINDS.index(k[0])):
            _list(f"dangling {kind}", [f"{page}: {value!r}" for page, value in broken])
        _list("links still to the server", [f"{page}: {value!r}" for page, value in f["network"]])
        for code, links in sorted(f["error_page"].items()):
            _list(f"error-page links ({code}) to files served in the site",
                  [f"{page}: {address}" for page, address in links])
        if f["reasons"]:
            print("   _StatLN.htm, addresses not in the copy by reason:")
            for reason, count in f["reasons"]:
                print(f"      {reason:<28} {count:>7}")
        if f["texts"]:
            page, source, mine, theirs = f["texts"][0]
            at = next((i for i, (a, b) in enumerate(zip(mine, theirs)) if a != b), min(len(mine), len(theirs)))
            print(f"   first page whose text differs: {page} (original {source}), at character {at}:")
            print(f"      original: {theirs[max(0, at - 60):at + 80]!r}")
            print(f"      copy:     {mine[max(0, at - 60):at + 80]!r}")
            _list("pages whose text differs", [p for p, *_ in f["texts"]])


def _list(title, items):
    if items:
        shown = "; ".join(items[:EXAMPLES])
        more = f" ... ({len(items) - EXAMPLES} more)" if len(items) > EXAMPLES else ""
        print(f"   {title} ({len(items)}): {shown}{more}")


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        sys.exit(130)
