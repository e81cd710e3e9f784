#!/usr/bin/env bash
# frontend_walk.sh [build]: times the front end's recorded walk (data/recordings/frontend_demo.txt,
# as scripts/walk.sh runs it) pinned to two cores (taskset -c 0,1; TW_BENCH_CPUS another list),
# and prints its wall time and frames split into start-up, front end, loading and mission, then
# the front end's frames per second on llvmpipe at 1280x720 (the headless GL device, the walk of
# data/recordings/frontend_walk.txt: splash, menu, options, quit). Each log line is stamped as it
# arrives; a phase's frames are the game's own once-a-second update counts that fall in it, the
# last partial second's (the exact total the game prints at its end less those) in the phase the
# run ends in. The front end paces itself to its 30 Hz step: fewer frames a second is drawing. The machine's load is printed
# first: read the figures with it.
#   TW_BENCH_DEVICE=<device>  the device of the whole-run walk (default headless, at 640x360 as
#                             scripts/walk.sh --rendered draws it; null: nothing drawn, where the
#                             once-a-second counts are too coarse for the mission's second or two)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build/release}
cpus=${TW_BENCH_CPUS:-0,1}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "load: $(uptime)"

# Runs the game on a recording with the stamped log in $out/<name>.log ("<seconds> <line>").
stamped_run() {
  local name=$1 device=$2
  shift 2
  mkdir -p "$out/$name/data" "$out/$name/config"
  local start=$EPOCHREALTIME
  (cd "$out/$name" && XDG_DATA_HOME="$out/$name/data" XDG_CONFIG_HOME="$out/$name/config" TW_GFX_DEVICE=$device \
     taskset -c "$cpus" "$root/$build/tarnwing" -trace -disablesound -renderAllFrames -dataroot "$root/$build/data" "$@" 2>&1) |
    while IFS= read -r line; do
      printf '%s %s\n' "$EPOCHREALTIME" "$line"
    done > "$out/$name.log"
  printf '%s end\n' "$EPOCHREALTIME" >> "$out/$name.log"
  echo "$start" > "$out/$name.start"
}

# Phases by the first line that opens each: start-up, front end, loading, mission, front end.
report() {
  local name=$1
  awk -v start="$(cat "$out/$name.start")" '
    function phase_of(text) {
      if (index(text, "feFrontEnd - screen \"StartScreen\" up")) return 1
      if (index(text, "meInGameFlowNode - loading mission")) return 2
      if (index(text, "meInGameFlowNode - mission <") && index(text, "> loaded")) return 3
      if (index(text, "meResultsScreen - ExitGame")) return 4
      return -1
    }
    BEGIN { current = 0; since = start; names[0] = "start-up"; names[1] = "front end"; names[2] = "loading";
            names[3] = "mission"; names[4] = "front end" }
    {
      t = $1; text = substr($0, length($1) + 2)
      p = phase_of(text)
      if (p > current) { seconds[current] += t - since; since = t; current = p }
      if (match(text, /coGame::Update - [0-9]+ update\(s\) in the last second/)) {
        n = substr(text, RSTART + 17); frames[current] += n + 0
      }
      if (match(text, /stopped after [0-9]+ frame\(s\)/)) total = substr(text, RSTART + 14) + 0
      last = t
    }
    END {
      seconds[current] += last - since
      # The frames of the last, partial second: the phase the run ended in.
      counted = frames[0] + frames[1] + frames[2] + frames[3] + frames[4]
      if (total > counted) frames[current] += total - counted
      printf "%-10s %9s %8s\n", "phase", "seconds", "frames"
      fe_s = seconds[1] + seconds[4]; fe_f = frames[1] + frames[4]
      printf "%-10s %9.2f %8d\n", "start-up", seconds[0], frames[0]
      printf "%-10s %9.2f %8d\n", "front end", fe_s, fe_f
      printf "%-10s %9.2f %8d\n", "loading", seconds[2], frames[2]
      printf "%-10s %9.2f %8d\n", "mission", seconds[3], frames[3]
      printf "%-10s %9.2f %8d\n", "whole run", last - start, frames[0] + fe_f + frames[2] + frames[3]
      if (fe_s > 0) printf "front end: %.1f frames/s\n", fe_f / fe_s
    }' "$out/$name.log"
}

device=${TW_BENCH_DEVICE:-headless}
echo "whole walk (frontend_demo.txt) on the $device device at 640x360, CPUs $cpus:"
stamped_run demo "$device" -width 640 -height 360 -inputReplay "$root/data/recordings/frontend_demo.txt"
grep -aq "State hash: " "$out/demo.log" || { tail -n 20 "$out/demo.log" >&2; echo "frontend_walk.sh: the walk did not reach its mission's end" >&2; exit 1; }
report demo
echo
echo "front end on llvmpipe at 1280x720 (frontend_walk.txt), CPUs $cpus:"
stamped_run menus headless -width 1280 -height 720 -inputReplay "$root/data/recordings/frontend_walk.txt"
grep -aq "quitGame_PC" "$out/menus.log" || { tail -n 20 "$out/menus.log" >&2; echo "frontend_walk.sh: the menus' walk did not quit" >&2; exit 1; }
report menus | grep -E "front end|whole run"
