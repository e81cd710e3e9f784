#!/usr/bin/env bash
# walk.sh [--rendered]: walks the data's front end with no boot level by the recording
# data/recordings/frontend_demo.txt (TW_WALK_RECORDING names another, checked the same way):
#     tarnwing -trace -disablesound -renderAllFrames -inputReplay <recording>
# in build/release/frontend-walk/ (its log in run.log) with fresh data and configuration homes
# there (XDG_DATA_HOME, XDG_CONFIG_HOME): the splash, the menu, mission select, briefing, plane
# select, the mission to its results, the debriefing, rewards, the autosave and the menu's "Quit".
# The walk fails on a line of the chain missing (in order), a non-zero exit, or a mission "State
# hash" other than the boot-level run's (that of build/release/mission-demo_dogfight/run.log, left
# by scripts/play.sh, or TW_WALK_HASH). A run that does not end within TW_MAIN_TIMEOUT seconds
# (default 300, 1200 with --rendered) is stopped and named by the last screen it showed.
# --rendered walks on the headless GL device at 1280x720, each screen written once it has finished
# appearing (its 11th frame, -screenshotsettle 10; the plane select once its plane has flown in) as
# shots/<step>_<screen>.png, and the contact sheet of those shots as shots/contactsheet.png (the
# picture in the README).
#   TW_JOB_WORKERS=<n>     job worker threads of the run (-jobWorkers)
#   TW_MAIN_BUILD=<dir>    the build folder (default build/release; tarnwing and data built)
#   TW_WALK_DIR=<dir>      the walk's folder, emptied first (default <build>/frontend-walk)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
rendered=0
if [ "${1:-}" = --rendered ]; then
  rendered=1
  shift
fi
build=${TW_MAIN_BUILD:-$root/build/release}
recording=${TW_WALK_RECORDING:-$root/data/recordings/frontend_demo.txt}
run=${TW_WALK_DIR:-$build/frontend-walk}
rm -rf "$run"
mkdir -p "$run/home/data" "$run/home/config"
cd "$run"
export XDG_DATA_HOME="$run/home/data" XDG_CONFIG_HOME="$run/home/config"
options=(-trace -disablesound -renderAllFrames -dataroot "$build/data" -inputReplay "$recording")
if [ "$rendered" = 1 ]; then
  mkdir -p shots
  export TW_GFX_DEVICE=headless
  options+=(-width 1280 -height 720 -screenshotscreens -screenshotsettle 10 -screenshotdir "$run/shots")
else
  export TW_GFX_DEVICE=null
fi
if [ -n "${TW_JOB_WORKERS:-}" ]; then
  options+=(-jobWorkers "$TW_JOB_WORKERS")
fi
# A rendered walk draws the mission at 1280x720 on llvmpipe: it gets longer by default.
limit=${TW_MAIN_TIMEOUT:-$([ "$rendered" = 1 ] && echo 1200 || echo 300)}
status=0
timeout -k 10 "$limit" "$build/tarnwing" "${options[@]}" >run.log 2>&1 || status=$?
last=$(grep -aoE 'feFrontEnd - screen "[^"]*"|meResultsScreen - shown|meInGameFlowNode - loading mission <[^>]*>' run.log |
       tail -n 1 | sed -e 's/feFrontEnd - screen //' -e 's/meResultsScreen - shown/the results screen/' \
                       -e 's/meInGameFlowNode - loading mission /the mission /' || true)
if [ "$status" = 124 ]; then
  tail -n 20 run.log >&2
  echo "walk.sh: the walk did not end within $limit s; stuck on ${last:-no screen} (log: $run/run.log)" >&2
  exit 1
fi
if [ "$status" -ne 0 ]; then
  tail -n 40 run.log >&2
  echo "walk.sh: the walk exited with status $status after ${last:-no screen} (log: $run/run.log)" >&2
  exit 1
fi
# The chain, in order.
at=0
while IFS= read -r line; do
  found=$(tail -n "+$((at + 1))" run.log | grep -anF -m 1 -- "$line" | cut -d: -f1 || true)
  if [ -z "$found" ]; then
    echo "walk.sh: missing, after line $at of the log: $line (log: $run/run.log)" >&2
    exit 1
  fi
  at=$((at + found))
done <<'LINES'
feFrontEnd - screen "StartScreen" up
mePlayerProfileManager state transition 0 => 9
mePlayerProfileManager state transition 9 => 10
mePlayerProfileManager state transition 10 => 7
mePlayerProfileManager state transition 7 => 0
feFrontEnd - screen "Menu" up
feFrontEnd - screen "MissionSelect" up
feFrontEnd - screen "Briefing" up
feFrontEnd - screen "PlaneSelect" up
muloPlaneSelectScreen - plane <Spitfire> for mission <demo_dogfight>
meInGameFlowNode - mission <demo_dogfight> loaded
Mission Status - Mission Complete!
meResultsScreen - shown
meResultsScreen - ExitGame "DebriefScreen"
State hash: 
feFrontEnd - screen "Debrief" up
muloRewardViewerScreen - reward 0 "bf1091" granted and shown
feFrontEnd - screen "RewardViewer" up
SaveProfile(1)
mePlayerProfileManager state transition 0 => 2
feFrontEnd - screen "AutosaveMessage" up
mePlayerProfileManager state transition 2 => 3
mePlayerProfileManager state transition 3 => 7
mePlayerProfileManager state transition 7 => 0
feFrontEnd - screen "Menu" up
feFrontEnd - hook "quitGame_PC" from frontend/startmenu.qla: quitting
frame(s) by the quit flag
LINES
hash=$(grep -a "State hash: " run.log | tail -n 1 | sed 's/.*State hash: //')
expected=${TW_WALK_HASH:-}
boot="$build/mission-demo_dogfight/run.log"
if [ -z "$expected" ] && [ -f "$boot" ]; then
  expected=$(grep -a "State hash: " "$boot" | tail -n 1 | sed 's/.*State hash: //')
fi
if [ -z "$expected" ]; then
  echo "walk.sh: no boot-level hash to compare with (run scripts/play.sh first or set TW_WALK_HASH)" >&2
  exit 1
fi
if [ "$hash" != "$expected" ]; then
  echo "walk.sh: the walk's State hash $hash differs from the boot-level run's $expected (log: $run/run.log)" >&2
  exit 1
fi
echo "walk.sh: State hash: $hash, the boot-level run's"
echo "walk.sh: the front end walked from the splash through the mission back to the menu and quit"
grep -aoE 'feFrontEnd - screen "[^"]*" up \(movie "[^"]*"\) at input step [0-9]+|meResultsScreen - shown at input step [0-9]+' run.log |
  sed -e 's/feFrontEnd - screen //' -e 's/ up (movie "[^"]*")//' -e 's/meResultsScreen - shown/results/' | tr '\n' ';' |
  sed 's/;$/\n/; s/;/, /g; s/^/walk.sh: screens: /'
if [ "$rendered" = 1 ]; then
  echo "walk.sh: shots: $run/shots/ ($(ls "$run"/shots/[0-9]*_*.png 2>/dev/null | wc -l) PNG), their contact sheet $run/shots/contactsheet.png"
fi
echo "walk.sh: log: $run/run.log"
