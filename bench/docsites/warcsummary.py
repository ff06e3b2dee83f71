"""Compares two archives as warcio-check.cjs read them: records by type, digests, and the
addresses answered 200 in each (robots.txt aside)."""

import collections
import sys


def read(path):
    records, errors = [], []
    with open(path) as f:
        for line in f:
            columns = line.rstrip("\n").split("\t")
            (errors if columns[0] == "error" else records).append(columns)
    return records, errors


def summary(name, records, errors):
    types = collections.Counter(r[2] for r in records)
    block = collections.Counter(r[5] for r in records)
    payload = collections.Counter(r[6] for r in records)
    truncated = sum(1 for r in records if r[7] != "-")
    print(f"{name}: {len(records)} records: " + ", ".join(f"{t} {n}" for t, n in sorted(types.items())))
    print(f"  block digests: " + ", ".join(f"{v} {n}" for v, n in sorted(block.items())) +
          f"; payload digests: " + ", ".join(f"{v} {n}" for v, n in sorted(payload.items())) +
          f"; truncated {truncated}; read errors {len(errors)}")
    for error in errors:
        print("  " + "\t".join(error))
    return {r[3] for r in records if r[2] == "response" and r[4] == "200" and not r[3].endswith("/robots.txt")}


vesk = summary("vesk-capture", *read(sys.argv[1]))
wget = summary("wget", *read(sys.argv[2]))
print(f"addresses answered 200 (robots.txt aside): vesk-capture {len(vesk)}, wget {len(wget)}, "
      f"in both {len(vesk & wget)}")
for name, only in (("only vesk-capture", vesk - wget), ("only wget", wget - vesk)):
    print(f"{name}: {len(only)}")
    for url in sorted(only)[:20]:
        print("  " + url)
