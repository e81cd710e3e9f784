#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: once in the normal
# build, once under AddressSanitizer + UndefinedBehaviorSanitizer; then runs the
# fuzz targets briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
export TW_REQUIRE_GL=1  # GL tests fail, not skip, without a headless GL context

# stage <name> <command...>: runs one stage and prints its wall time; the times of every stage
# run so far are listed again at the end, also when a stage fails.
# A failed stage's output is searched for the lines that say what failed (the failure digests of
# the test programs, sanitizer reports, crashed or timed-out tests), and they are printed once more
# at the very end: a long failure output read from its two ends still shows them.
stage_times=()
failure_digest=""
stage() {
  local name=$1; shift
  local start=$SECONDS rc=0 output
  output=$(mktemp)
  echo "=== $name"
  "$@" 2>&1 | tee "$output" || rc=${PIPESTATUS[0]}
  if [ "$rc" -ne 0 ]; then
    failure_digest=$(grep -a -E '\[  DIGEST  \]|\[  FAILED  \]|ERROR: (Address|Leak)Sanitizer|WARNING: ThreadSanitizer|^SUMMARY: |runtime error: |\*\*\*(Failed|Exception|Timeout)|^=== lan case .* failed' \
      "$output" | head -n 60 || true)
    failure_digest="=== what failed in \"$name\" (exit $rc):"$'\n'"${failure_digest:-(no digest line: see the output above)}"
  fi
  rm -f "$output"
  [ "$rc" -eq 0 ] || return "$rc"
  stage_times+=("$(printf '%6d s  %s' $((SECONDS - start)) "$name")")
  echo "=== $name: $((SECONDS - start)) s"
}
report_times() {
  echo "=== wall time per stage"
  [ ${#stage_times[@]} -gt 0 ] && printf '%s\n' "${stage_times[@]}"
  echo "total: $SECONDS s"
  [ -z "$failure_digest" ] || printf '%s\n' "$failure_digest"
}
trap report_times EXIT

# The sanitizer trees build what their suite runs (tw_tests: the test programs and the data
# they read), not the benchmarks.
run_suite() {
  local kind=$1; shift
  local targets=()
  [ "$kind" != release ] && targets=(tw_tests)
  stage "$kind build" bash scripts/build.sh "$kind" "${targets[@]}"
  stage "$kind tests" ctest --test-dir "build/$kind" -j "$jobs" --output-on-failure --timeout 600 --no-tests=error "$@"
}

# TW_TEST_PRUNE=1 (.ci/run sets it): once a tree's suite has passed, its test, benchmark and fuzz
# programs are deleted; the objects stay, so a later run only relinks them. The run starts by deleting
# what an earlier, failed run left. The four trees side by side otherwise outgrow a CI machine's disk.
prune_programs() {
  [ "${TW_TEST_PRUNE:-0}" = 1 ] || return 0
  local tree
  for tree in "$@"; do
    [ -d "build/$tree" ] || continue
    find "build/$tree/tests" "build/$tree/bench" "build/$tree/fuzz" -maxdepth 1 -type f \
      \( -name '*_tests' -o -name '*_driver' -o -name 'co_registry_listing_*' -o -name 'bench_*' -o -name 'fuzz_*' \) \
      -executable -delete 2>/dev/null || true
  done
  echo "=== $*: test, benchmark and fuzz programs deleted ($(df -h --output=avail . | tail -1 | tr -d ' ') left on disk)"
}
prune_programs release asan tsan fuzz

# Tests labelled "alone" (whole games playing an online match in real time, whose fight a loaded
# machine changes) run after the suite, one at a time beside the LAN cases, not among hundreds of
# others; the sanitizer tree leaves them out (its slow frames stretch the match towards the
# mission's timer, up to twenty minutes; the in-process road tests take the online lobby through it).
run_suite release -LE '^alone$'

# The game tests itself: a scripted run writes a report whose verdict decides (the game exits
# 0 even when its tests fail).
stage "scripted game run" bash scripts/autotest.sh build/release smoke

# Networked play: game processes in network namespaces play the network demo dogfight over a LAN
# (scripts/lan.sh), the cases side by side, each in its own namespaces and folder, each bounded by
# its own limit (10 minutes); a failed case's log tail is printed. Sixteen (sixteen processes on one
# bridge) took 58 s beside the other five (all six in 3 min 28 s, at a load of about 60 on 15
# processors), 5 min 22 s beside the clean case alone at a load of about 100.
lan_cases() {
  local case_name pids=() failed=0 i=0
  for case_name in "$@"; do
    bash scripts/lan.sh --case "$case_name" > "build/release/lan-$case_name.log" 2>&1 &
    pids+=($!)
  done
  for case_name in "$@"; do
    if wait "${pids[$i]}"; then
      tail -n 1 "build/release/lan-$case_name.log"
    else
      failed=1
      echo "=== lan case $case_name failed; the end of build/release/lan-$case_name.log:"
      tail -n 40 "build/release/lan-$case_name.log"
    fi
    i=$((i + 1))
  done
  return "$failed"
}
lan_cases_and_alone() {
  local kind=$1 failed=0
  shift
  ctest --test-dir "build/$kind" -j 1 --output-on-failure --timeout 1500 --no-tests=error -L '^alone$' \
    > "build/$kind/alone-tests.log" 2>&1 &
  local alone=$!
  if [ $# -gt 0 ]; then
    lan_cases "$@" || failed=1
  fi
  if ! wait "$alone"; then
    failed=1
    echo "=== tests run alone failed; the end of build/$kind/alone-tests.log:"
    tail -n 120 "build/$kind/alone-tests.log"
  fi
  grep -a "tests passed" "build/$kind/alone-tests.log" || true
  return "$failed"
}
stage "lan cases, tests run alone" lan_cases_and_alone release clean kill-joiner kill-host impaired hostile sixteen
prune_programs release
# intercept_tls_get_addr=0: the leak checker's record of the GL driver's dynamic TLS blocks can go
# stale (a garbage range, then "Tracer caught signal 11" at exit); our own TLS is static and still scanned.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1 run_suite asan -LE '^alone$'
prune_programs asan

# The tests labelled "threads" (threading primitives, jobs, asynchronous loading) once more
# under ThreadSanitizer; only the programs that hold them are built.
stage "tsan build (tests labelled threads)" bash scripts/build.sh tsan tw_tests_threads tw_data
TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/scripts/tsan.supp" \
  stage "tsan tests" ctest --test-dir build/tsan -j "$jobs" --output-on-failure --timeout 600 --no-tests=error -L '^threads$'
prune_programs tsan

# A brief run of the libFuzzer targets (clang build with coverage and sanitizers): about two
# minutes shared by every target (scripts/fuzz.sh runs them for longer).
stage "fuzz build" bash scripts/build.sh fuzz tw_fuzz
stage "fuzz runs" bash fuzz/run_fuzz.sh build/fuzz --total 120
prune_programs fuzz
