#!/usr/bin/env bash
# Runs the whole test suite from a fresh checkout: installs what is needed, builds Release and
# runs every test, then builds again with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs the tests there too.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/deps.sh"

jobs="$(nproc)"
export CCACHE_SLOPPINESS=time_macros
export CCACHE_BASEDIR="$root"

run_suite() {
    local build="$1"; shift
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@"
    cmake --build "$build" --parallel "$jobs"
    (cd "$build" && ctest --output-on-failure --parallel "$jobs" --timeout 900)
}

echo "== Release build and tests"
run_suite "$root/build/test-release" -DCMAKE_BUILD_TYPE=Release

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build and tests"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
run_suite "$root/build/test-asan" -DCMAKE_BUILD_TYPE=Release -DDRAVMOK_SANITIZE=address,undefined \
    -DDRAVMOK_BUILD_BENCH=OFF -DDRAVMOK_BUILD_TOOLS=OFF
