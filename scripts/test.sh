#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: once in the normal
# build, once under AddressSanitizer + UndefinedBehaviorSanitizer; then runs the
# fuzz targets briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
export TW_REQUIRE_GL=1  # GL tests fail, not skip, without a headless GL context

run_suite() {
  local kind=$1; shift
  echo "=== $kind build"
  bash scripts/build.sh "$kind"
  echo "=== $kind tests"
  ctest --test-dir "build/$kind" -j "$jobs" --output-on-failure --timeout 300 "$@"
}

run_suite release

# The game tests itself: a scripted run writes a report whose verdict decides (the game exits
# 0 even when its tests fail).
echo "=== scripted game run"
bash scripts/autotest.sh build/release smoke
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 run_suite asan

# The tests labelled "threads" (threading primitives, jobs, asynchronous loading) once more
# under ThreadSanitizer; only the programs that hold them are built.
echo "=== tsan build (tests labelled threads)"
bash scripts/build.sh tsan tw_tests_threads tw_data
echo "=== tsan tests"
TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/scripts/tsan.supp" ctest --test-dir build/tsan -j "$jobs" --output-on-failure --timeout 300 -L '^threads$'

# A brief run of the libFuzzer targets (clang build with coverage and sanitizers): about two
# minutes shared by every target (scripts/fuzz.sh runs them for longer).
echo "=== fuzz build"
bash scripts/build.sh fuzz tw_fuzz
echo "=== fuzz runs"
bash fuzz/run_fuzz.sh build/fuzz --total 120
