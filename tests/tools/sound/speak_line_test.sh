#!/usr/bin/env bash
# speak_line_test.sh <speak_line.sh> <espeak-ng> <sox>: a line spoken twice is the same bytes (the
# data build gives the same chunks from build to build), and a call with missing arguments fails
# with its usage and writes nothing.
set -uo pipefail
script=$1 espeak=$2 sox=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for run in 1 2; do
  if ! bash "$script" "$espeak" "$sox" en "Bandits at twelve o'clock, break left" \
       "$work/spoken$run.wav" "$work/line$run.wav"; then
    echo "FAIL: speak_line.sh failed in run $run" >&2
    exit 1
  fi
done
size=$(stat -c %s "$work/line1.wav")
if [ "$size" -le 1000 ]; then
  echo "FAIL: the spoken line holds only $size bytes" >&2
  exit 1
fi
if ! cmp "$work/line1.wav" "$work/line2.wav"; then
  echo "FAIL: two runs spoke the line with different bytes" >&2
  exit 1
fi
if bash "$script" "$espeak" "$sox" en "text" "$work/short.wav" 2>"$work/usage.txt"; then
  echo "FAIL: five arguments were taken" >&2
  exit 1
fi
if ! grep -q "^usage: speak_line.sh" "$work/usage.txt" || [ -e "$work/short.wav" ]; then
  echo "FAIL: a short call gave no usage or wrote a file" >&2
  exit 1
fi
echo "speak_line: $size bytes, the same in both runs"
