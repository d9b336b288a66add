#!/usr/bin/env bash
# Runs the whole test suite from a fresh checkout: installs what is needed, builds Release and
# runs every test (the host tests load the built VST3 bundle); builds again with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer and runs the product tests and a short run of
# each fuzzer there; then runs the concurrency test under ThreadSanitizer. Every product test
# runs headless; the RealWindow suites, which need a desktop window, run again under Xvfb in
# both the Release and the sanitizer runs (one CTest entry, see tests/CMakeLists.txt), and the
# HostWindow suite opens the built bundle in a real host window under Xvfb (the Release bundle
# in the Release run, the sanitized bundle in the sanitizer run). Between the Release and the
# sanitizer runs, the engine tests and the render tool are built twice more, for x86-64-v3 (where
# the CPU can run it) and with the portable branches forced, and their renders must equal the
# Release build's to the bit; the engine and core sources are compiled for aarch64 as well.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/deps.sh"

jobs="$(nproc)"
export CCACHE_SLOPPINESS=time_macros
export CCACHE_BASEDIR="$root"
launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# configure_and_build <build folder> "<targets, space-separated; empty: all>" <cmake options>...
configure_and_build() {
    local build="$1"; shift
    local targets="$1"; shift
    cmake -S "$root" -B "$build" -G Ninja "${launcher[@]}" "$@"
    # shellcheck disable=SC2086 # one word per target
    cmake --build "$build" --parallel "$jobs" ${targets:+--target $targets}
}

echo "== Release build and tests"
# (The benchmark is built and run by hand; no test needs it.)
configure_and_build "$root/build/test-release" "" -DCMAKE_BUILD_TYPE=Release -DDRAVMOK_BUILD_BENCH=OFF
(cd "$root/build/test-release" && ctest --output-on-failure --parallel "$jobs" --timeout 900)

echo "== The same samples from other builds: x86-64-v3, the portable branches; aarch64 compiles"
# The Release build's renders are the reference; every other build must give the same bits.
reference="$(mktemp -d)"
trap 'rm -rf "$reference"' EXIT
"$root/build/test-release/tools/dravmok_render" --record-reference "$reference"
same_samples() {
    local build="$1"; shift
    # The sound alone: the window's code does not take part in the samples.
    configure_and_build "$build" "dravmok_tests dravmok_render" -DCMAKE_BUILD_TYPE=Release -DDRAVMOK_SOUND_ONLY=ON \
        -DDRAVMOK_ENGINE_TESTS_ONLY=ON -DDRAVMOK_BUILD_BENCH=OFF -DDRAVMOK_BUILD_HOST_TESTS=OFF "$@"
    # The storm only has to stay finite and allocation-free here; its full length runs above.
    DISPLAY=:987 DRAVMOK_STORM_SECONDS=5 "$build/tests/dravmok_tests" --gtest_brief=1
    quiet_unless_failing "$build/same-samples.log" "$build/tools/dravmok_render" --compare-reference "$reference" --exact
}
# Runs a command into a log; prints its last line, or the whole log when it fails.
quiet_unless_failing() {
    local log="$1"; shift
    if ! "$@" > "$log" 2>&1; then
        cat "$log"
        return 1
    fi
    tail -n 1 "$log"
}
echo "-- portable branches (those ARM builds take) on x86"
same_samples "$root/build/test-portable" -DDRAVMOK_PORTABLE_LANES=ON
echo "-- built for x86-64-v3 (AVX2 and fused multiply-adds in every instruction the compiler picks)"
if /lib64/ld-linux-x86-64.so.2 --help 2>/dev/null | grep -q 'x86-64-v3 (supported'; then
    same_samples "$root/build/test-x86-64-v3" "-DCMAKE_CXX_FLAGS=-march=x86-64-v3" "-DCMAKE_C_FLAGS=-march=x86-64-v3"
else
    echo "SKIPPED: this CPU cannot run x86-64-v3 code (no AVX2, FMA, BMI2...), so that build is not checked"
fi
echo "-- engine and core sources compiled for aarch64"
quiet_unless_failing "$root/build/test-release/aarch64-check.log" \
    python3 "$root/tools/cross_compile_aarch64.py" "$root/build/test-release" --jobs "$jobs"

echo "== clang with AddressSanitizer, UndefinedBehaviorSanitizer and fuzzers"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Sanitizer builds are optimised lightly (-O1): quicker to build, still quick enough to test.
sanitize_type=(-DCMAKE_BUILD_TYPE=Sanitize "-DCMAKE_CXX_FLAGS_SANITIZE=-O1 -DNDEBUG" "-DCMAKE_C_FLAGS_SANITIZE=-O1 -DNDEBUG")
CC=clang CXX=clang++ configure_and_build "$root/build/test-asan" "" "${sanitize_type[@]}" \
    -DDRAVMOK_SANITIZE=address,undefined -DDRAVMOK_FUZZ=ON -DDRAVMOK_BUILD_BENCH=OFF -DDRAVMOK_BUILD_TOOLS=OFF \
    -DDRAVMOK_BUILD_HOST_TESTS=OFF
(cd "$root/build/test-asan" && ctest --output-on-failure --parallel "$jobs" --timeout 900)

echo "== The sanitized bundle in a real host window (the Release host program, the sanitizer runtime preloaded)"
# Building the host program's own framework copy again under the sanitizers would cost minutes;
# the product code under test is all in the bundle, and the preloaded runtime serves the bundle.
host_log="$root/build/test-asan/host-window.log"
DRAVMOK_TEST_BUNDLE="$(ls -d "$root"/build/test-asan/dravMOK_artefacts/*/VST3/dravMOK.vst3)" \
    xvfb-run -a -s "-screen 0 1920x1200x24" \
    env LD_PRELOAD="$(clang -print-file-name=libclang_rt.asan-x86_64.so)" \
    "$root/build/test-release/tests/host/dravmok_host_tests" --gtest_filter='HostWindow.*' 2>&1 | tee "$host_log"
if grep -q '\[  SKIPPED \]' "$host_log"; then
    echo "The virtual display did not answer: the host window tests were skipped" >&2
    exit 1
fi

echo "== ThreadSanitizer: parameters, audio and slot work on three threads"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
CC=clang CXX=clang++ configure_and_build "$root/build/test-tsan" dravmok_tests "${sanitize_type[@]}" \
    -DDRAVMOK_SANITIZE=thread -DDRAVMOK_BUILD_BENCH=OFF -DDRAVMOK_BUILD_TOOLS=OFF -DDRAVMOK_BUILD_HOST_TESTS=OFF \
    -DDRAVMOK_CONCURRENCY_TESTS_ONLY=ON
(cd "$root/build/test-tsan" && ctest --output-on-failure --timeout 900 -R '^Concurrency')
