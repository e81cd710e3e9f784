#!/usr/bin/env bash
# run_fuzz.sh <build-dir> <seconds>: runs every fuzz target of a fuzz build briefly.
# The file-system target starts from the demo data's WAD, table of contents and big files and a
# small WAD made here with twpack (files f0 ... f3, the names the target opens).
set -euo pipefail
build=$1
seconds=${2:-25}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/corpus" "$work/wad" "$work/artifacts"
printf 'zero' > "$work/wad/f0"
head -c 40000 /dev/urandom > "$work/wad/f1"
printf '' > "$work/wad/f2"
head -c 700 /dev/urandom > "$work/wad/f3"
"$build/tools/twpack" wad "$work/wad" "$work/corpus/seed.wad.w32" >/dev/null
for f in "$build"/data/wads/*.w32 "$build"/data/final/*.w32 "$build"/data/chunks/*.w32; do
  [ -f "$f" ] && cp "$f" "$work/corpus/"
done
# The database targets start from the demo databases and their XML sources.
for f in "$build"/data/stage/startup/*/database/*.w32; do
  [ -f "$f" ] && cp "$f" "$work/corpus/"
done
n=0
while IFS= read -r f; do
  n=$((n + 1))
  cp "$f" "$work/corpus/db_$n.xml"
done < <(find "$(dirname "$0")/../data/databases" -name '*.xml' 2>/dev/null)

status=0
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  echo "fuzz: $(basename "$target") for ${seconds}s"
  "$target" -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" "$work/corpus" 2>&1 | tail -n 12 || status=1
  if compgen -G "$work/artifacts/*" >/dev/null; then
    mkdir -p "$build/fuzz-artifacts"
    cp "$work"/artifacts/* "$build/fuzz-artifacts/"
    echo "fuzz: failing inputs kept in $build/fuzz-artifacts" >&2
    status=1
  fi
done
exit $status
