#!/usr/bin/env python3
"""Counts the local references of a copy that lead to no file of it.

    bench/dangling.py DEST

Prints "DANGLING CHECKED" and the first few dangling references, one per line."""

import os
import sys
import types

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "docsites"))
from copies import Copy  # noqa: E402


def main():
    copy = Copy(sys.argv[1], types.SimpleNamespace(host=""))
    kinds = copy.dangling()
    checked = sum(count for count, _ in kinds.values())
    dangling = [item for _, items in kinds.values() for item in items]
    print(len(dangling), checked)
    for rel, value in dangling[:5]:
        print(f"  {rel}: {value}")


if __name__ == "__main__":
    main()
