#!/usr/bin/env bash
# play.sh [--rendered] [mission]: installs what is missing, builds Tarnwing and its demo data, runs
# the smoke autotest (testscripts/smoke.lua; the report must be green), then plays the mission
# (default demo_dogfight) headless from start to end:
#     tarnwing -trace -bootlevel <mission> -disablesound -renderAllFrames
# in build/release/mission-<mission>/ (its log in run.log), replaying the mission's screen recording
# data/recordings/<mission>_screens.txt where there is one (-inputReplay): demo_dogfight's flies
# the player's recorded flight and confirms the results; demo_dogfight_failure leaves the controls
# alone, picks the failure pause's "quit" and confirms its results. The
# job fails unless the run logs "Mission Status - Mission Complete!", the recording (where there is
# one) confirmed the results screen, and the run exits 0; it prints the run's "State hash:" line.
# --rendered plays it on the headless GL device at 640x360 with the sound mixed offline instead:
# a screenshot every 5 s of game time, at the mission's end and of each in-game screen's first
# drawn frame in shots/, their contact sheet
# (shots/contactsheet.png) and the whole run's mix (mix.wav, 16-bit stereo 48 kHz); the log's
# "traceFiring" lines say when guns fired. Its default time limit is 600 s (llvmpipe draws the
# demo's 7000 frames in about five minutes).
#   TW_MAIN_SKIP_BUILD=1   only the mission run and its check (no set-up, build or smoke test)
#   TW_JOB_WORKERS=<n>     job worker threads of the run (-jobWorkers; 0: one per processor)
#   TW_MAIN_TIMEOUT=<s>    the run's time limit in seconds (default 300)
#   TW_MAIN_BUILD=<dir>    the build folder the run uses (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
rendered=0
if [ "${1:-}" = --rendered ]; then
  rendered=1
  shift
fi
mission=${1:-demo_dogfight}
case "$mission" in
  ''|*[!A-Za-z0-9_]*) echo "play.sh: '$mission' is not a mission name" >&2; exit 2 ;;
esac
build=${TW_MAIN_BUILD:-$root/build/release}
if [ "${TW_MAIN_SKIP_BUILD:-0}" != 1 ]; then
  bash scripts/setup.sh
  bash scripts/build.sh release
  bash scripts/autotest.sh build/release smoke
fi

run="$build/mission-$mission"
rm -rf "$run"
mkdir -p "$run"
cd "$run"
options=(-trace -bootlevel "$mission" -renderAllFrames -dataroot "$build/data")
if [ "$rendered" = 1 ]; then
  mkdir -p shots
  export TW_GFX_DEVICE=headless
  options+=(-width 640 -height 360 -screenshotevery 5 -screenshotscreens -screenshotdir "$run/shots" -soundwav "$run/mix.wav"
            -traceFiring)
else
  options+=(-disablesound)
fi
recording="$root/data/recordings/${mission}_screens.txt"
if [ -f "$recording" ]; then
  options+=(-inputReplay "$recording")
fi
if [ -n "${TW_JOB_WORKERS:-}" ]; then
  options+=(-jobWorkers "$TW_JOB_WORKERS")
fi
status=0
limit=300
if [ "$rendered" = 1 ]; then
  limit=600
fi
timeout "${TW_MAIN_TIMEOUT:-$limit}" "$build/tarnwing" "${options[@]}" >run.log 2>&1 || status=$?
grep -a "State hash: " run.log | tail -n 1 || true
if [ "$status" -ne 0 ]; then
  tail -n 40 run.log >&2
  echo "play.sh: the $mission run exited with status $status (log: $run/run.log)" >&2
  exit 1
fi
if ! grep -aq "Mission Status - Mission Complete!" run.log; then
  grep -a "Mission Status - " run.log >&2 || true
  echo "play.sh: the $mission run did not complete its mission (log: $run/run.log)" >&2
  exit 1
fi
if [ -f "$recording" ] && ! grep -aqF 'meResultsScreen - ExitGame "DebriefScreen"' run.log; then
  echo "play.sh: the recording did not confirm the results screen (log: $run/run.log)" >&2
  exit 1
fi
echo "play.sh: $mission played to \"Mission Status - Mission Complete!\""
if [ "$rendered" = 1 ]; then
  echo "play.sh: log:           $run/run.log"
  echo "play.sh: screenshots:   $run/shots/ ($(ls "$run"/shots/screenshot*.png 2>/dev/null | wc -l) PNG)"
  echo "play.sh: contact sheet: $run/shots/contactsheet.png"
  echo "play.sh: mixed sound:   $run/mix.wav"
fi
