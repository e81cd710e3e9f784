#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: once in the normal
# build, once under AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

run_suite() {
  local kind=$1; shift
  echo "=== $kind build"
  bash scripts/build.sh "$kind"
  echo "=== $kind tests"
  ctest --test-dir "build/$kind" -j "$jobs" --output-on-failure --timeout 300 "$@"
}

run_suite release
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 run_suite asan
