#!/usr/bin/env python3
"""Writes the factory preset documents in resources/presets/ from tools/factory_presets.csv.

The table holds one row per preset in the units an engineer reads on the panel: rates in Hz or
as a note division, percentages, milliseconds, decibels and Hz, waveform and limiter names.
Each value is converted to the parameter's stored plain value and snapped to its step. A cell
that starts with "=" is the stored value itself and is written exactly as given.

Usage: python3 tools/make_factory_presets.py [--check]
  --check  only verify that the committed files match the table (exit status 1 when not).
"""
import csv
import math
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
TABLE = ROOT / "tools" / "factory_presets.csv"
OUT = ROOT / "resources" / "presets"

DIVISIONS = ["1/64", "1/64D", "1/32T", "1/32", "1/32D", "1/16T", "1/16", "1/16D", "1/8T", "1/8",
             "1/8D", "1/4T", "1/4", "1/4D", "1/2T", "1/2", "1/2D", "1 Bar", "2 Bars"]
WAVEFORMS = ["Sine", "Triangle", "Saw", "Square", "Random"]
LIMITER = ["Off", "Safe", "Aggro"]

TRACKED = ["powerOne", "phaseOne", "timeOne", "waveformOne", "quadOne", "rateOne", "rateBpmOne",
           "depthOne", "detuneOne", "reactOne", "spaceOne", "swirlOne", "panOne", "levelOne",
           "powerTwo", "phaseTwo", "timeTwo", "waveformTwo", "quadTwo", "rateTwo", "rateBpmTwo",
           "depthTwo", "detuneTwo", "reactTwo", "spaceTwo", "swirlTwo", "panTwo", "levelTwo",
           "level", "mix", "depth", "tilt", "sat", "width", "hpf", "lpf", "vintage", "safeLimiterMode"]


def rate_hz_to_norm(hz):
    a = 0.01 if hz < 0.01 else min(hz, 50.0)
    if a <= 0.3:
        return math.log(a / 0.01) / math.log(30.000002) * 0.5
    return math.log(a / 0.3) / math.log(166.66666) * 0.5 + 0.5


def snap(value, lo, hi, step):
    v = lo + step * math.floor((value - lo) / step + 0.5)
    decimals = max(0, -int(math.floor(math.log10(step))))
    return round(min(max(v, lo), hi), decimals)


def snap_hpf(hz):
    x = math.floor(hz + 0.5)
    return 0 if x < 10 else min(x, 20000)


def snap_lpf(hz):
    x = math.floor(hz + 0.5)
    return 20001 if x > 20000 else min(max(x, 10), 20000)


def flag(text):
    v = int(text)
    if v not in (0, 1):
        raise ValueError("expected 0 or 1, got %r" % text)
    return v


def index_of(names, text):
    if text not in names:
        raise ValueError("unknown choice %r (expected one of %s)" % (text, ", ".join(names)))
    return names.index(text)


# Column of the table -> (parameter id suffix rule, converter from panel units to stored value)
def engine_columns(n, suffix):
    return [
        ("power" + n, "power" + suffix, flag),
        ("phase" + n, "phase" + suffix, flag),
        ("sync" + n, "time" + suffix, lambda t: index_of(["Hz", "BPM"], t)),
        ("wave" + n, "waveform" + suffix, lambda t: index_of(WAVEFORMS, t)),
        ("quad" + n, "quad" + suffix, flag),
        ("rateHz" + n, "rate" + suffix, lambda t: snap(rate_hz_to_norm(float(t)), 0.0, 1.0, 0.0001)),
        ("division" + n, "rateBpm" + suffix, lambda t: snap(index_of(DIVISIONS, t) / 18.0, 0.0, 1.0, 0.0001)),
        ("depth" + n, "depth" + suffix, lambda t: snap(float(t) / 100.0, 0.0, 1.0, 0.001)),
        ("detune" + n, "detune" + suffix, lambda t: snap(float(t) / 100.0, 0.0, 1.0, 0.001)),
        ("weave" + n, "react" + suffix, lambda t: snap(float(t) / 100.0, 0.0, 1.0, 0.001)),
        ("spaceMs" + n, "space" + suffix, lambda t: snap(float(t), 0.0, 500.0, 0.1)),
        ("swirl" + n, "swirl" + suffix, lambda t: snap(float(t) / 100.0, 0.0, 1.0, 0.001)),
        ("pan" + n, "pan" + suffix, lambda t: snap(float(t) / 100.0, -1.0, 1.0, 0.001)),
        ("levelDb" + n, "level" + suffix, lambda t: snap(float(t), -24.0, 24.0, 0.01)),
    ]


COLUMNS = engine_columns("1", "One") + engine_columns("2", "Two") + [
    ("levelDb", "level", lambda t: snap(float(t), -24.0, 24.0, 0.01)),
    ("mix", "mix", lambda t: snap(float(t) / 100.0, 0.0, 1.0, 0.001)),
    ("lowDepthDb", "depth", lambda t: snap(float(t), -12.0, 12.0, 0.01)),
    ("tiltDb", "tilt", lambda t: snap(float(t), -12.0, 12.0, 0.01)),
    ("sat", "sat", lambda t: snap(float(t) / 100.0, 0.0, 1.0, 0.001)),
    ("width", "width", lambda t: snap(float(t) / 100.0, 0.0, 2.0, 0.001)),
    ("hpfHz", "hpf", lambda t: 0 if t == "Off" else snap_hpf(float(t))),
    ("lpfHz", "lpf", lambda t: 20001 if t == "Off" else snap_lpf(float(t))),
    ("vintage", "vintage", flag),
    ("limiter", "safeLimiterMode", lambda t: index_of(LIMITER, t)),
]
assert [c[1] for c in COLUMNS] == TRACKED


def format_value(v):
    if isinstance(v, int) or float(v).is_integer():
        return str(int(v))
    return format(v, ".10g")


def convert(column, convert_fn, cell, where):
    cell = cell.strip()
    if cell.startswith("="):
        stored = cell[1:]
        float(stored)  # must be a number
        return stored
    try:
        return format_value(convert_fn(cell))
    except ValueError as e:
        raise SystemExit("%s, column %s: %s" % (where, column, e))


def document(values):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "", "<DravMOKParams>",
             '  <PARAM id="bypassOn" value="0"/>']
    lines += ['  <PARAM id="%s" value="%s"/>' % (pid, values[pid]) for pid in TRACKED]
    lines.append("</DravMOKParams>")
    return "\n".join(lines) + "\n"


def build():
    files = {}
    with open(TABLE, newline="", encoding="utf-8") as f:
        reader = csv.DictReader(f)
        expected = ["category", "name"] + [c[0] for c in COLUMNS]
        if reader.fieldnames != expected:
            raise SystemExit("table columns differ from %s" % expected)
        for line, row in enumerate(reader, start=2):
            where = "%s line %d (%s)" % (TABLE.name, line, row["name"])
            values = {pid: convert(col, fn, row[col], where) for col, pid, fn in COLUMNS}
            rel = pathlib.PurePosixPath(row["category"]) / (row["name"] + ".qor")
            if rel in files:
                raise SystemExit("%s: duplicate preset" % where)
            files[rel] = document(values)
    return files


def main():
    files = build()
    check = "--check" in sys.argv[1:]
    stale = []
    for rel, text in files.items():
        target = OUT / rel
        data = text.encode("utf-8")
        if check:
            if not target.is_file() or target.read_bytes() != data:
                stale.append(str(rel))
            continue
        target.parent.mkdir(parents=True, exist_ok=True)
        if not target.is_file() or target.read_bytes() != data:
            target.write_bytes(data)
    known = {OUT / rel for rel in files}
    extra = [str(p.relative_to(OUT)) for p in OUT.rglob("*.qor") if p not in known]
    if check:
        for s in stale + extra:
            print("out of date:", s)
        sys.exit(1 if stale or extra else 0)
    for e in extra:
        print("not in the table (remove it):", e)
    print("%d preset documents written to %s" % (len(files), OUT.relative_to(ROOT)))


if __name__ == "__main__":
    main()
