#!/usr/bin/env bash
# build.sh <kind> [target...]: configures and builds one build tree under build/<kind>
# (all of it, or only the targets named).
#   release  optimised with debug information (the main job, tests and benchmarks)
#   asan     AddressSanitizer + UndefinedBehaviorSanitizer, pools routed to malloc
#   tsan     ThreadSanitizer
#   fuzz     libFuzzer targets (clang)
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
shift || true
# The sanitizer and fuzz trees keep line tables only (-g1): their reports need no more.
# The AddressSanitizer tree runs each test program in four processes (shards of its tests), not
# one process per test: a sanitized program's start-up costs about a second of CPU.
case "$kind" in
  release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan)    flags=(-DCMAKE_BUILD_TYPE=Debug -DTW_SANITIZE=ON -DTW_POOLS_USE_MALLOC=ON -DTW_BUILD_BENCH=OFF
                  -DTW_DEBUG_INFO=-g1 -DTW_TEST_SHARDS=4) ;;
  tsan)    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_TSAN=ON -DTW_POOLS_USE_MALLOC=ON -DTW_BUILD_BENCH=OFF
                  -DTW_DEBUG_INFO=-g1) ;;
  fuzz)    flags=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTW_FUZZ=ON
                  -DTW_POOLS_USE_MALLOC=ON -DTW_BUILD_BENCH=OFF -DTW_BUILD_TESTS=OFF -DTW_DEBUG_INFO=-g1) ;;
  *) echo "build.sh: unknown build kind '$kind'" >&2; exit 2 ;;
esac
if [ "$kind" = fuzz ] && ! command -v clang++ >/dev/null; then
  echo "build.sh: the fuzz build needs clang++ (scripts/setup.sh installs it)" >&2
  exit 1
fi
# The tsan tree runs its own data tools while it builds (some draw through llvmpipe): they read
# the same suppressions as the tests.
if [ "$kind" = tsan ] && [ -z "${TSAN_OPTIONS:-}" ]; then
  export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp"
fi
# The AddressSanitizer and fuzz trees run their data tools under the leak checker too:
# intercept_tls_get_addr=0 keeps its record of the GL driver's dynamic TLS blocks from going stale
# (a garbage range, then "Tracer caught signal 11" at exit).
if { [ "$kind" = asan ] || [ "$kind" = fuzz ]; } && [ -z "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0"
fi
# CI (TW_TEST_PRUNE=1) links its test and benchmark programs without debug information: its disk is small.
if [ "${TW_TEST_PRUNE:-0}" = 1 ]; then flags+=(-DTW_STRIP_PROGRAMS=ON); else flags+=(-DTW_STRIP_PROGRAMS=OFF); fi
cmake -S . -B "build/$kind" -G Ninja "${flags[@]}" >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "build/$kind" --target "$@"
else
  cmake --build "build/$kind"
fi
