#!/usr/bin/env bash
# run_fuzz.sh <build-dir> --total SECONDS | --each SECONDS
# Runs every fuzz target of a fuzz build: --total divides SECONDS among the targets found, run
# side by side (at least 1 s each, so the whole run stays near SECONDS), --each gives every target SECONDS. Each target starts from its own seeds
# (<build>/fuzz/seeds/<target>, made by twpack in the build) plus the common ones; failing inputs
# are kept in <build>/fuzz-artifacts. The brief run (--total, the test script's) mutates from a
# fixed seed (TW_FUZZ_SEED, default 1), so that a machine's run repeats what passed here (a slower
# machine runs fewer of the same inputs); --each picks a new seed each run unless one is given.
set -euo pipefail
build=$1
mode=${2:---total}
seconds=${3:-120}
case "$mode" in
  --total|--each) ;;
  *) echo "usage: run_fuzz.sh <build-dir> --total SECONDS | --each SECONDS" >&2; exit 2 ;;
esac
targets=()
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] && [ -f "$target" ] && targets+=("$target")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets in $build/fuzz" >&2
  exit 1
fi
each=$seconds
seed_option=()
if [ -n "${TW_FUZZ_SEED:-}" ]; then
  seed_option=(-seed="$TW_FUZZ_SEED")
elif [ "$mode" = --total ]; then
  seed_option=(-seed=1)
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seeds="$build/fuzz/seeds"
# The database readers also start from the demo databases and their XML sources.
extra="$work/extra"
mkdir -p "$extra/fuzz_dbbinary" "$extra/fuzz_dbxml"
for f in "$build"/data/stage/startup/*/database/*.w32; do
  [ -f "$f" ] && cp "$f" "$extra/fuzz_dbbinary/"
done
n=0
while IFS= read -r f; do
  n=$((n + 1))
  cp "$f" "$extra/fuzz_dbxml/db_$n.xml"
done < <(find "$(dirname "$0")/../data/databases" -name '*.xml' 2>/dev/null)
# Targets run side by side, TW_FUZZ_JOBS at a time (half the processors, at most 4, by default);
# under --total each one gets its share of SECONDS times that count, so the whole run stays near it.
jobs=${TW_FUZZ_JOBS:-}
if [ -z "$jobs" ]; then
  jobs=$(( $(nproc) / 2 ))
  [ "$jobs" -gt 4 ] && jobs=4
fi
[ "$jobs" -lt 1 ] && jobs=1
if [ "$mode" = --total ]; then
  # A target's start (its corpus read, the sanitizer's set-up) takes about a second of its slot.
  each=$(( seconds * jobs / ${#targets[@]} - 1 ))
  [ "$each" -gt "$seconds" ] && each=$seconds
  [ "$each" -lt 1 ] && each=1
fi

# One target's run into $work/runs/<name>: its output, its failing inputs and its exit status.
run_target() {
  local target=$1 name
  name=$(basename "$target")
  local run="$work/runs/$name" corpus="$work/corpus/$name"
  mkdir -p "$run/artifacts" "$corpus"
  [ -d "$seeds/common" ] && cp "$seeds/common/"* "$corpus/"
  [ -d "$seeds/$name" ] && cp "$seeds/$name/"* "$corpus/"
  if compgen -G "$extra/$name/*" >/dev/null; then cp "$extra/$name/"* "$corpus/"; fi
  local target_status=0
  "$target" "${seed_option[@]}" -max_total_time="$each" -timeout=30 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$run/artifacts/" "$corpus" >"$run/output" 2>&1 || target_status=$?
  echo "$target_status" >"$run/status"
}

running=0
for target in "${targets[@]}"; do
  run_target "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

# The reports, in the targets' order.
status=0
failed=()
for target in "${targets[@]}"; do
  name=$(basename "$target")
  run="$work/runs/$name"
  echo "fuzz: $name for ${each}s"
  target_status=$(cat "$run/status" 2>/dev/null || echo 1)
  tail -n 12 "$run/output" 2>/dev/null || true
  if [ "$target_status" -ne 0 ] || compgen -G "$run/artifacts/*" >/dev/null; then
    status=1
    failed+=("$name")
    # A failure's own lines go into the summary at the end, where a log's tail shows them.
    {
      echo "fuzz: $name failed (exit $target_status)"
      grep -E '^(==[0-9]+==ERROR|SUMMARY|ERROR:|    #[0-9]+ |.*out-of-memory|.*Test unit written|.*[Ll]eak)' "$run/output" | head -n 40
      for artifact in "$run"/artifacts/*; do
        [ -f "$artifact" ] || continue
        size=$(stat -c %s "$artifact")
        echo "fuzz: $(basename "$artifact") ($size bytes)"
        # Small inputs are printed whole, so a run elsewhere can be replayed here.
        [ "$size" -le 4096 ] && echo "base64: $(base64 -w0 "$artifact")"
      done
    } >>"$work/failures"
  fi
  if compgen -G "$run/artifacts/*" >/dev/null; then
    mkdir -p "$build/fuzz-artifacts"
    cp "$run"/artifacts/* "$build/fuzz-artifacts/"
    echo "fuzz: failing inputs of $name kept in $build/fuzz-artifacts" >&2
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "=== fuzz: ${#failed[@]} of ${#targets[@]} targets failed: ${failed[*]}"
  cat "$work/failures"
fi
exit $status
