#!/usr/bin/env bash
# speak_line.sh <espeak-ng> <sox> <voice> <text> <spoken.wav> <line.wav>: a dialogue line spoken
# by espeak-ng into <spoken.wav>, then put through a radio's band and a compressor (a radio voice
# is loud for its peaks) into <line.wav> (22050 Hz, 16-bit, mono).
# sox runs repeatable (-R): by default it seeds its dither from the clock, and every build of
# the data would speak the lines with other low bits.
set -euo pipefail
if [ $# -ne 6 ]; then
  echo "usage: speak_line.sh <espeak-ng> <sox> <voice> <text> <spoken.wav> <line.wav>" >&2
  exit 2
fi
"$1" -v "$3" -s 170 -w "$5" "$4"
"$2" -R "$5" -r 22050 -b 16 -c 1 "$6" highpass 300 lowpass 3400 \
  compand 0.001,0.1 6:-70,-70,-40,-16,-20,-8,0,-4 -3 norm -2
