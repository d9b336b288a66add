#!/usr/bin/env python3
"""Compiles the engine and core sources for aarch64 with Debian's cross compiler, so an ARM build
cannot break unseen where no ARM machine builds.

    tools/cross_compile_aarch64.py <configured and built x86 build folder> [--jobs N] [--syntax-only]

It takes each engine/ and core/ file's compile command from the given build (its definitions, the
framework's module headers and the headers that build generated), swaps in aarch64-linux-gnu-g++
and drops what belongs to the x86 build only (the precompiled header, the compiler launcher, the
host's own include folders). The objects go to <build>/aarch64-check and are not linked.
"""

import json
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

COMPILER = "aarch64-linux-gnu-g++"


def cross_command(entry, root, out_dir, syntax_only):
    args = shlex.split(entry["command"])
    # The launcher (ccache) and the host compiler come first.
    while args and not args[0].endswith(("c++", "g++", "clang++")):
        args.pop(0)
    args = args[1:]
    result = [COMPILER]
    skip_next = False
    for i, a in enumerate(args):
        if skip_next:
            skip_next = False
            continue
        if a in ("-MD",):
            continue
        if a in ("-MT", "-MF", "-o", "-include"):
            skip_next = True  # their value is the x86 build's file
            continue
        if a == "-Winvalid-pch" or a.startswith("-march=") or a.startswith("-mtune="):
            continue
        if a == "-c":
            continue
        if a.startswith("-I/usr/include"):
            continue  # host headers (freetype, libpng): the sources under check need none of them
        result.append(a)
    name = os.path.relpath(entry["file"], root).replace(os.sep, "_")
    if syntax_only:
        result.append("-fsyntax-only")
    else:
        result += ["-c", "-o", os.path.join(out_dir, name + ".o")]
    return result


def main():
    argv = sys.argv[1:]
    if not argv:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    build = os.path.abspath(argv[0])
    jobs = os.cpu_count() or 1
    syntax_only = "--syntax-only" in argv
    if "--jobs" in argv:
        jobs = max(1, int(argv[argv.index("--jobs") + 1]))
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))

    compdb = subprocess.run(["ninja", "-C", build, "-t", "compdb"], check=True, capture_output=True, text=True).stdout
    entries = []
    for entry in json.loads(compdb):
        path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        rel = os.path.relpath(path, root)
        # The library's own objects (not a test's or a tool's copy of the same headers).
        if rel.split(os.sep)[0] in ("engine", "core") and "/dravMOK.dir/" in entry.get("output", "/dravMOK.dir/"):
            entry = dict(entry, file=path)
            entries.append(entry)
    if not entries:
        print("no engine or core sources in the compile commands of " + build, file=sys.stderr)
        return 1

    out_dir = os.path.join(build, "aarch64-check")
    os.makedirs(out_dir, exist_ok=True)

    def run(entry):
        command = cross_command(entry, root, out_dir, syntax_only)
        done = subprocess.run(command, cwd=entry["directory"], capture_output=True, text=True)
        return entry["file"], done.returncode, done.stdout + done.stderr

    failures = 0
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for path, code, text in pool.map(run, sorted(entries, key=lambda e: e["file"])):
            rel = os.path.relpath(path, root)
            print(("ok     " if code == 0 else "FAILED ") + rel, flush=True)
            if text.strip():
                print(text, flush=True)
            failures += code != 0
    print("%d of %d engine and core files compile for aarch64%s" % (len(entries) - failures, len(entries),
                                                                     " (syntax only)" if syntax_only else ""))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
