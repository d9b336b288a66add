#!/usr/bin/env python3
"""Evens out the factory presets' loudness from a render report.

Reads report.csv written by dravmok_render and moves each preset's output level (column levelDb
of tools/factory_presets.csv) by the opposite of its mean loudness change against the dry input,
so that stepping through the presets keeps the level. Presets with fixed values and presets
already within the tolerance are left alone. Run make_factory_presets.py afterwards.

Usage: python3 tools/render/match_levels.py <report.csv> [--tolerance 0.3] [--dry-run]
"""
import csv
import pathlib
import sys
from collections import defaultdict

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
TABLE = ROOT / "tools" / "factory_presets.csv"
FIXED = {"Factory/Default", "Factory/Default Big Quad", "Creative FX/Underwater Quad"}


def main():
    args = sys.argv[1:]
    if not args:
        raise SystemExit(__doc__)
    report = pathlib.Path(args[0])
    tolerance = float(args[args.index("--tolerance") + 1]) if "--tolerance" in args else 0.3
    dry_run = "--dry-run" in args

    deltas = defaultdict(list)
    with open(report, newline="", encoding="utf-8") as f:
        for row in csv.DictReader(f):
            deltas[row["preset"]].append(float(row["delta_lu"]))

    with open(TABLE, newline="", encoding="utf-8") as f:
        reader = csv.DictReader(f)
        fields = reader.fieldnames
        rows = list(reader)

    changed = 0
    for row in rows:
        path = row["category"] + "/" + row["name"]
        if path in FIXED or path not in deltas or row["levelDb"].startswith("="):
            continue
        mean = sum(deltas[path]) / len(deltas[path])
        if abs(mean) <= tolerance:
            continue
        old = float(row["levelDb"])
        new = round(min(24.0, max(-24.0, old - mean)), 1)
        if new != old:
            print("%-42s %+6.1f LU: level %5.1f -> %5.1f dB" % (path, mean, old, new))
            row["levelDb"] = ("%g" % new)
            changed += 1

    if not dry_run and changed:
        with open(TABLE, "w", newline="", encoding="utf-8") as f:
            writer = csv.DictWriter(f, fieldnames=fields, lineterminator="\n")
            writer.writeheader()
            writer.writerows(rows)
    print("%d preset levels %s" % (changed, "would change" if dry_run else "changed"))


if __name__ == "__main__":
    main()
