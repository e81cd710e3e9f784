#!/usr/bin/env bash
# mission_timer.sh <build> <mission> <seconds> <folder>: a copy of the build's data in which the
# mission's timer (the "AITimer" with a warning time: the one that fails the mission) runs out
# after <seconds> (whole seconds, 10 or more), its warning 5 s before. <folder>/data holds the copy
# (links to the build's files, the mission's WAD packed again from <folder>/stage); the games read
# it with "-dataroot <folder>/data". Exits 0 once the copy is made, else 1 with the reason.
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: mission_timer.sh <build> <mission> <seconds> <folder>" >&2
  exit 2
fi
build=$1 mission=$2 seconds=$3 folder=$4
case "$seconds" in
  ''|*[!0-9]*) echo "mission_timer.sh: the time wants whole seconds" >&2; exit 2 ;;
esac
if [ "$seconds" -lt 10 ]; then
  echo "mission_timer.sh: the time wants 10 seconds or more" >&2
  exit 2
fi
fail() {
  echo "mission_timer.sh: $*" >&2
  exit 1
}
source_stage="$build/data/stage/missions/$mission"
[ -f "$source_stage/$mission.xml" ] || fail "no staged mission $source_stage/$mission.xml (build tw_data)"
[ -x "$build/tools/twpack" ] || fail "$build/tools/twpack is not built"
rm -rf "$folder/stage" "$folder/data"
mkdir -p "$folder"
cp -r "$source_stage" "$folder/stage"
xml="$folder/stage/$mission.xml"
sed -i "s|<TriggerTime>[0-9]*</TriggerTime><WarnTime>[0-9]*</WarnTime>|<TriggerTime>$seconds</TriggerTime><WarnTime>$((seconds - 5))</WarnTime>|" "$xml"
grep -qF "<TriggerTime>$seconds</TriggerTime><WarnTime>" "$xml" || fail "the mission's timer was not found in $xml"
cp -rs "$(cd "$build/data" && pwd)" "$folder/data"
wad="$folder/data/wads/missions/$mission.wad.w32"
rm -f "$wad"
"$build/tools/twpack" wad "$folder/stage" "$wad" > "$folder/pack.log" 2>&1 ||
  fail "the mission's WAD was not packed: $(tail -3 "$folder/pack.log")"
