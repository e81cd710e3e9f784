#!/usr/bin/env bash
# lan.sh [--case clean|impaired|kill-joiner|kill-host|hostile|sixteen]: two (or more) game processes
# on a LAN made of network namespaces play the network demo dogfight (data/missions/mp_demo_dogfight,
# or TW_LAN_MISSION's)
# through the network front end: the host creates the match (testscripts/lan_host.lua), each
# joiner finds it by LAN discovery and joins (testscripts/lan_join.lua, replaying
# data/recordings/mp_demo_join.txt). Machine k runs in namespace "twlan-<case>-<k>" at
# 198.18.0.<k>/24 (the host is machine 1) with its veth end on the bridge of "twlan-<case>-br";
# nothing routes out. Each process runs in build/release/lan-<case>/<name>/ (host, join1..join15),
# which keeps its run.log, exit (its status), networkLog_<pid>.txt and TestReport_w32_<pid>.txt.
# Processes are ended by their pid only; every wait is bounded; the namespaces go on exit
# whatever happens. Prints each machine's link statistics ("lan <case>: <name> link: ...", as its game
# logged them at its network shutdown) and frame time ("... frame time: ..."), then "lan <case>: <n> processes, State hash <hex> on all"; exits 0 only
# when the case's checks hold; exits 1 where namespaces cannot be made (run it as root). In the
# sixteen case the match may end by the mission's timer ("Mission Status - Mission Failed - The
# bandits got away" on every machine, said in a line before the last): sixteen processes on one
# machine run slowly.
#   TW_MAIN_BUILD=<dir>   the build folder (default build/release)
#   TW_LAN_LIMIT=<s>      the case's time limit in seconds (default 600; kill-host 120)
#   TW_LAN_HOSTILE_SEED=<n>  the hostile sender's seed (default 1)
#   TW_LAN_MISSION=<name> the network mission every machine plays whatever the map ("-networkmission";
#                         default mp_demo_dogfight; a map's own, e.g. mp_dover, has a raid and two
#                         Axis fighters but no kill count: its match ends by its timer or a mode's
#                         limit)
#   TW_LAN_MISSION_TIMER=<s>  the network mission's "AITimer" runs out after <s> seconds (10 to
#                         599; a copy of the data under the case's folder), so the match fails:
#                         every machine then logs "Mission Status - Mission Failed" in place of
#                         the completion and the rest of the checks stand
# The host is told how many players to wait for ("-lanPlayers", the host included). In the
# hostile case a third machine (198.18.0.3, no game) runs tools/twlanhostile at every UDP port
# both games bind for 20 s once the match runs: both must count and ignore what it sends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
case_name=clean
while [ $# -gt 0 ]; do
  case "$1" in
    --case) case_name=${2:-}; shift 2 ;;
    --case=*) case_name=${1#--case=}; shift ;;
    *) echo "lan.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
case "$case_name" in
  clean|impaired|kill-joiner|kill-host|hostile|sixteen) ;;
  *) echo "lan.sh: unknown case '$case_name'" >&2; exit 2 ;;
esac
build=$(cd "${TW_MAIN_BUILD:-$root/build/release}" && pwd)
default_limit=600
[ "$case_name" = kill-host ] && default_limit=120
limit=${TW_LAN_LIMIT:-$default_limit}
mission_timer=${TW_LAN_MISSION_TIMER:-}
mission=${TW_LAN_MISSION:-mp_demo_dogfight}
mission_source="$root/data/missions/$mission"
if [ ! -f "$mission_source/$mission.xml" ]; then
  echo "lan.sh: TW_LAN_MISSION names no mission of data/missions: '$mission'" >&2
  exit 2
fi
if [ -n "$mission_timer" ]; then
  case "$mission_timer" in
    *[!0-9]*) mission_timer=0 ;;
  esac
  if [ "$mission_timer" -lt 10 ] || [ "$mission_timer" -gt 599 ]; then
    echo "lan.sh: TW_LAN_MISSION_TIMER wants whole seconds from 10 to 599" >&2
    exit 2
  fi
fi

# The layout shared with the tests' namespace fixture.
layout="$root/tests/support/TW_LanLayout.h"
layout_value() { sed -n "s/^constexpr const char\* $1 = \"\(.*\)\";$/\1/p" "$layout"; }
subnet=$(layout_value k_twLanSubnet)
prefix_length=$(layout_value k_twLanPrefixLength)
bridge_device=$(layout_value k_twLanBridge)
bridge_ns="twlan-$case_name-$(layout_value k_twLanBridgeSuffix)"
if [ -z "$subnet" ] || [ -z "$prefix_length" ] || [ -z "$bridge_device" ]; then
  echo "lan.sh: $layout does not give the layout" >&2
  exit 2
fi

joiners=1
[ "$case_name" = sixteen ] && joiners=15
machines=$((joiners + 1))
run="$build/lan-$case_name"
# The hostile case's sender machine (no game), after the games' machines.
hostile_machine=
[ "$case_name" = hostile ] && hostile_machine=$((machines + 1))
hostile_seconds=20

pids=()
namespaces=()
hostile_pid=
cleanup() {
  local pid ns
  for pid in "${pids[@]}" $hostile_pid; do
    kill -KILL "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}" $hostile_pid; do
    wait "$pid" 2>/dev/null || true
  done
  for ns in "${namespaces[@]}"; do
    ip netns del "$ns" 2>/dev/null || true
  done
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "lan $case_name: FAILED: $*" >&2
  exit 1
}

# Without the right to make namespaces (and iproute2) nothing runs.
if ! command -v ip >/dev/null || ! ip netns add "$bridge_ns" 2>/dev/null; then
  if command -v ip >/dev/null && ip netns list 2>/dev/null | grep -q "^$bridge_ns\b"; then
    echo "lan.sh: namespace $bridge_ns exists already (another run of this case?)" >&2
  else
    echo "lan.sh: network namespaces cannot be made here (CAP_NET_ADMIN and iproute2 are needed; run as root)" >&2
  fi
  exit 1
fi
namespaces+=("$bridge_ns")
ip -n "$bridge_ns" link add "$bridge_device" type bridge
ip -n "$bridge_ns" link set "$bridge_device" up

# machine <k>: namespace twlan-<case>-<k> at <subnet>.<k>, lo up, its veth end on the bridge.
machine() {
  local k=$1 ns="twlan-$case_name-$1"
  ip netns add "$ns"
  namespaces+=("$ns")
  ip -n "$ns" link add "v$k" type veth peer name "b$k" netns "$bridge_ns"
  ip -n "$bridge_ns" link set "b$k" master "$bridge_device" up
  ip -n "$ns" addr add "$subnet.$k/$prefix_length" dev "v$k"
  ip -n "$ns" link set "v$k" up
  ip -n "$ns" link set lo up
}

name_of() { if [ "$1" = 1 ]; then echo host; else echo "join$(($1 - 1))"; fi; }

rm -rf "$run"
mkdir -p "$run"
for k in $(seq 1 "$machines") $hostile_machine; do
  machine "$k"
done
if [ -n "$hostile_machine" ] && [ ! -x "$build/tools/twlanhostile" ]; then
  fail "$build/tools/twlanhostile is not built (scripts/build.sh release lanhostile)"
fi

# A short mission timer: the machines read a copy of the data (links to the build's, the network
# mission's WAD packed again with the timer's trigger and warning times).
if [ -n "$mission_timer" ]; then
  "$root/scripts/mission_timer.sh" "$build" "$mission" "$mission_timer" "$run/mission-timer" ||
    fail "the network mission's timer was not set"
  # The games read the copy; their folders stay where they were.
  shadow="$run/mission-timer/build"
  mkdir -p "$shadow"
  ln -s "$build/tarnwing" "$shadow/tarnwing"
  ln -s "$build/tools" "$shadow/tools"
  ln -s "$run/mission-timer/data" "$shadow/data"
  build=$shadow
fi

extra=()
# impaired: development runs (they try the asset server's connection first).
case "$case_name" in
  impaired) extra=(-serve 127.0.0.1 -forcecd -securelan
                   -netImpair loss=0.1,delay=100,jitter=20,dup=0.02,reorder=0.02,seed=7) ;;
esac

# start <k>: the machine's game in its folder; its pid (the game's own: the subshell execs it).
start() {
  local k=$1 name ns="twlan-$case_name-$1" dir
  name=$(name_of "$k")
  dir="$run/$name"
  mkdir -p "$dir"
  # The host's side is drawn (it is alone in its lobby) with a generator seeded by the whole
  # seconds since its start: a start a second slower (a loaded machine, a development run's asset
  # server try) drew the Axis, and the joiner flew entity 0 into the fight. Seed 5 draws the Allies.
  local options=(-trace -netlog -disablesound -reportWithPID -hostip "$subnet.$k" -dataroot "$build/data"
                 -teamSeed 5 -networkmission "$mission")
  if [ "$k" = 1 ]; then
    options+=(-autotest lan_host -jobWorkers 1 -lanPlayers "$machines")
  else
    options+=(-autotest lan_join -jobWorkers 4 -inputReplay "$root/data/recordings/mp_demo_join.txt")
  fi
  (cd "$dir" && exec ip netns exec "$ns" env TW_GFX_DEVICE=null XDG_DATA_HOME="$dir/data" \
     XDG_CONFIG_HOME="$dir/config" "$build/tarnwing" "${options[@]}" "${extra[@]}" > "$dir/run.log" 2>&1) &
  pids+=($!)
}

for k in $(seq 1 "$machines"); do
  start "$k"
done
host_log="$run/host/run.log"
deadline=$((SECONDS + limit))

running() { kill -0 "$1" 2>/dev/null; }
any_running() {
  local pid
  for pid in "${pids[@]}"; do running "$pid" && return 0; done
  return 1
}
# wait_for_line <file> <text> <seconds>: true once the file holds the text.
wait_for_line() {
  local until=$((SECONDS + $3))
  while [ $SECONDS -lt $until ] && [ $SECONDS -lt $deadline ]; do
    grep -qF -- "$2" "$1" 2>/dev/null && return 0
    any_running || break
    sleep 0.5
  done
  grep -qF -- "$2" "$1" 2>/dev/null
}

# While the match runs: no TCP socket listens, and every bound UDP port is a game port
# (1301-1333), a discovery port (10001 onward) or a socket on the machine's own address (the
# discovery's send socket).
check_sockets() {
  local k ns address line local_address port
  for k in $(seq 1 "$machines"); do
    ns="twlan-$case_name-$k"
    address="$subnet.$k"
    if [ -n "$(ip netns exec "$ns" ss -H -ltn 2>/dev/null)" ]; then
      fail "a TCP socket listens in $ns: $(ip netns exec "$ns" ss -H -ltn | tr '\n' ' ')"
    fi
    while read -r line; do
      [ -z "$line" ] && continue
      local_address=$(echo "$line" | awk '{print $4}')
      port=${local_address##*:}
      local_address=${local_address%:*}
      if [ "$port" -ge 1301 ] && [ "$port" -le 1333 ]; then continue; fi
      if [ "$port" -ge 10001 ] && [ "$port" -le 10033 ]; then continue; fi
      if [ "$local_address" = "$address" ]; then continue; fi
      fail "machine $k binds UDP $local_address:$port"
    done < <(ip netns exec "$ns" ss -H -uan 2>/dev/null)
  done
}

wait_for_line "$host_log" "AUTHORITATIVE TIME" 240 || fail "the host's match did not start: $(tail -5 "$host_log")"
check_sockets

# hostile: the sender aims at every UDP port the games bind now (the game ports and the discovery
# ports), and at both discovery ports of each machine whether bound or not.
start_hostile() {
  local k ns address targets=() line local_address port dir="$run/hostile"
  mkdir -p "$dir"
  for k in $(seq 1 "$machines"); do
    ns="twlan-$case_name-$k"
    address="$subnet.$k"
    targets+=(--target "$address:10001" --target "$address:10002")
    while read -r line; do
      [ -z "$line" ] && continue
      local_address=$(echo "$line" | awk '{print $4}')
      port=${local_address##*:}
      [ "$port" = 10001 ] || [ "$port" = 10002 ] && continue
      targets+=(--target "$address:$port")
    done < <(ip netns exec "$ns" ss -H -uan 2>/dev/null)
  done
  printf "%s\n" "${targets[@]}" | grep -v -- --target > "$dir/targets" || true
  ip netns exec "twlan-$case_name-$hostile_machine" "$build/tools/twlanhostile" \
    --seed "${TW_LAN_HOSTILE_SEED:-1}" --seconds "$hostile_seconds" --rate 200 \
    --source "$subnet.$hostile_machine" "${targets[@]}" > "$dir/run.log" 2>&1 &
  hostile_pid=$!
}
# The sender ended by itself within its time (bounded wait) and sent what it said.
check_hostile_sender() {
  local until=$((SECONDS + hostile_seconds + 30)) status=0
  while running "$hostile_pid" && [ $SECONDS -lt $until ]; do sleep 1; done
  running "$hostile_pid" && fail "the hostile sender did not end"
  wait "$hostile_pid" || status=$?
  hostile_pid=
  [ "$status" = 0 ] || fail "the hostile sender exited $status: $(cat "$run/hostile/run.log")"
  grep -qE "^lanhostile: seed [0-9]+, [1-9][0-9]* datagrams" "$run/hostile/run.log" ||
    fail "the hostile sender sent nothing: $(cat "$run/hostile/run.log")"
}
# check_hostile_end <k>: the game did not crash or stop on a bad number, and its transport logged
# what it dropped (the host's discovery too).
check_hostile_end() {
  local name log
  name=$(name_of "$1")
  log="$run/$name/run.log"
  if grep -qE "Unhandled exception|BREAK_IF_NAN|NaN" "$log"; then fail "$name: $(grep -m1 -E "Unhandled exception|BREAK_IF_NAN|NaN" "$log")"; fi
  grep -qE "Host closed: [0-9]+ datagrams dropped" "$log" || fail "$name: the transport's counts were not logged"
  grep -qE "Host closed: ([1-9][0-9]* datagrams dropped|.*[1-9][0-9]* command blocks cut short|.*[1-9][0-9]* connects refused)" "$log" ||
    fail "$name: the transport counted none of the hostile datagrams: $(grep "Host closed" "$log" | tr '\n' ' ')"
  if [ "$1" = 1 ]; then
    grep -qE "DISCOVERY: ignored [0-9]+ malformed" "$log" || fail "host: the discovery's counts were not logged"
  fi
}
# check_hostile_no_loss <k>: no connection the game knew was lost for a reason of 101-105. The
# sender's CONNECTs make slots of their own (one of another version is answered and dropped later,
# a right one waits for an acknowledgement that never comes); those time out at the transport
# ("for reason 103") and the game reports them as an unknown connection, which is allowed.
check_hostile_no_loss() {
  local dir known='Disconnected peer connection \[[^]]*\] \(reason=(10[1-5])\b'
  dir="$run/$(name_of "$1")"
  if grep -qE "$known" "$dir"/networkLog_*.txt "$dir/run.log"; then
    fail "$(name_of "$1"): a connection was lost: $(grep -hm1 -E "$known" "$dir"/networkLog_*.txt "$dir/run.log")"
  fi
}
# check_hostile_report <name> <report>: green, or red only for the error lines the transport writes
# for the sender's malformed command blocks (its walk errors go to the error log, which the
# automatic test counts, no more of them than the transport wrote): any other failure fails the case.
check_hostile_report() {
  local name=$1 report=$2 log="$run/$1/run.log" others
  bash "$root/scripts/check_test_report.sh" "$report" >/dev/null 2>&1 && return 0
  grep -qF '</html>' "$report" || fail "$name: the report is not complete ($report)"
  others=$(grep -o 'FAIL: (P1)</b><b> [^<]*' "$report" | grep -vE '^FAIL: \(P1\)</b><b> [0-9]+ ERROR messages logged' || true)
  [ -z "$others" ] || fail "$name: the report is not green ($report): $(echo "$others" | sed 's/.*<b> //' | tr '\n' ';')"
  local counted transport
  counted=$(grep -o 'FAIL: (P1)</b><b> [0-9]* ERROR messages logged' "$report" | grep -o '[0-9]* ERROR' |
            awk '{n += $1} END {print n + 0}')
  transport=$(grep -cE 'RUDP_Host\.cpp\([0-9]+\)[[:space:]]*:[[:space:]]*ERROR' "$log" || true)
  [ "$counted" -le "$transport" ] ||
    fail "$name: $counted error lines counted, $transport of them the transport's: $(grep -E ':[[:space:]]*ERROR[[:space:]]' "$log" | grep -vF 'RUDP_Host.cpp' | head -3 | tr '\n' ';')"
}
[ -n "$hostile_machine" ] && start_hostile

# A connection lost for a reason of 101-105, in a network log or a run log.
lost_pattern='reason=(10[1-5])\b|for reason (10[1-5])\b'
# kill-host: the host goes 20 s after the start (SIGKILL, by its pid). kill-joiner: the joiner goes
# 2 s after the host's match has started, so that the host's drop (about 11 s later) lands well
# before the match's own end (its recorded shots end it about 24 s in); a kill 20 s after the start
# could meet that end on a loaded machine, in the very frame the drop came.
killed=
case "$case_name" in
  kill-joiner) killed=2 ;;
  kill-host) killed=1 ;;
esac
if [ -n "$killed" ]; then
  if [ "$killed" = 2 ]; then
    until grep -qF "the match starts after" "$host_log" 2>/dev/null; do
      [ $SECONDS -lt $((deadline - limit + 120)) ] && running "${pids[0]}" && running "${pids[1]}" ||
        fail "host: the match did not start within 120 s"
      sleep 0.5
    done
    sleep 2
  else
    sleep 20
  fi
  running "${pids[$((killed - 1))]}" || fail "$(name_of "$killed") ended before it was to be killed"
  kill -KILL "${pids[$((killed - 1))]}"
  killed_at=$SECONDS
  # The other machine sees the loss within 30 s: the host logs the lost connection (reason
  # 101-105), the joiner raises the host-lost error (39 or 4).
  survivor=1
  lost_sign=$lost_pattern
  if [ "$killed" = 1 ]; then
    survivor=2
    lost_sign='Raising error [0-9a-f]+ with ID (39|4) '
  fi
  survivor_dir="$run/$(name_of "$survivor")"
  until grep -qE -- "$lost_sign" "$survivor_dir"/networkLog_*.txt "$survivor_dir/run.log" 2>/dev/null; do
    [ $((SECONDS - killed_at)) -lt 30 ] && running "${pids[$((survivor - 1))]}" ||
      fail "$(name_of "$survivor") did not see $(name_of "$killed") go within 30 s of the kill"
    sleep 0.5
  done
  echo "lan $case_name: $(name_of "$survivor") saw $(name_of "$killed") go $((SECONDS - killed_at)) s after the kill"
fi

[ -n "$hostile_machine" ] && check_hostile_sender

# Every process ends by itself before the deadline, else it is killed (by its pid) and the case fails.
for i in "${!pids[@]}"; do
  while running "${pids[$i]}" && [ $SECONDS -lt $deadline ]; do
    sleep 1
  done
  if running "${pids[$i]}"; then
    fail "$(name_of $((i + 1))) did not end within ${limit} s"
  fi
  status=0
  wait "${pids[$i]}" || status=$?
  echo "$status" > "$run/$(name_of $((i + 1)))/exit"
done

# check_clean_end <k>: exit 0, no pool left, no fatal line, a green report, a network log.
check_clean_end() {
  local name dir log report
  name=$(name_of "$1")
  dir="$run/$name"
  log="$dir/run.log"
  [ "$(cat "$dir/exit")" = 0 ] || fail "$name exited $(cat "$dir/exit"): $(tail -5 "$log")"
  if grep -qF "Trying to destroy non-empty pool" "$log"; then fail "$name: a pool was not empty"; fi
  if grep -q "FATAL" "$log"; then fail "$name: $(grep -m1 FATAL "$log")"; fi
  report=$(ls "$dir"/TestReport_w32_*.txt 2>/dev/null | head -1)
  [ -n "$report" ] || fail "$name: no report"
  if [ "$case_name" = hostile ]; then
    check_hostile_report "$name" "$report"
  else
    bash "$root/scripts/check_test_report.sh" "$report" >/dev/null 2>&1 || fail "$name: the report is not green ($report)"
  fi
  ls "$dir"/networkLog_*.txt >/dev/null 2>&1 || fail "$name: no network log"
}
# check_match <k>: the match ended as the mission's rules end it and the network hash was logged
# (into $hash). The third bandit down completes it; its ten-minute timer fails it ("The bandits got
# away"); a team reaching the kill limit ends it: each is a match's right end (how the fight goes
# depends on when each machine's messages arrive, and a loaded machine's, sixteen slow processes'
# or a lone host's fight can outlast the timer), so long as every machine ended it the same way.
# With TW_LAN_MISSION_TIMER only the timer's failure is. The machine's end goes into $ended_by.
# The timer's failure names the mission's text of the key its timer fails with.
failure_key=$(grep -o 'Mission_Failed("[A-Za-z0-9_]*")' "$mission_source/$mission.xml" | head -1 | sed 's/.*("\(.*\)")/\1/')
failure_text=$(sed -n "s/^\"$failure_key\",\"\(.*\)\"\r\{0,1\}$/\1/p" "$mission_source/english/$mission.csv" 2>/dev/null | head -1)
[ -n "$failure_text" ] || { echo "lan.sh: no failure text for the timer of $mission" >&2; exit 2; }
timer_failure="Mission Status - Mission Failed - $failure_text"
ended_as=
check_match() {
  local name log complete="Mission Status - Mission Complete!" timed_out=$timer_failure
  local rules="Mission Status - Mission Ended - the match is over"
  name=$(name_of "$1")
  log="$run/$name/run.log"
  if [ -z "$mission_timer" ] && grep -qF "$complete" "$log"; then
    ended_by="completed"
  elif [ -z "$mission_timer" ] && grep -qF "$rules" "$log"; then
    ended_by="ended by its rules (a limit reached)"
  elif grep -qF "$timed_out" "$log"; then
    ended_by="failed by its timer"
  else
    fail "$name: no \"$complete\" nor \"$timed_out\"; its mission's last status: $(grep -h "Mission Status - " "$log" | tail -1 | sed 's/.*Mission Status - //' || true)"
  fi
  [ -z "$ended_as" ] || [ "$ended_as" = "$ended_by" ] || fail "$name: the match $ended_by, another machine's $ended_as"
  ended_as=$ended_by
  hash=$(sed -n 's/.*State hash: \([0-9a-f]*\) (network).*/\1/p' "$log" | tail -1)
  [ -n "$hash" ] || fail "$name: no network \"State hash:\" line"
  echo "lan $case_name: $name: the match $ended_by"
}
# check_no_loss <k>: no connection lost for a reason of 101-105 while the match's players were
# still in it. Once a player has said it is leaving (the end of the run), a goodbye lost on an
# impaired link ends its connection by silence (103) on the other side: that is no loss.
check_no_loss() {
  local dir lost
  dir="$run/$(name_of "$1")"
  lost=$(awk 'FNR == 1 { left = 0 } /Received net player [0-9]+ leaving|Sending player leaving message/ { left = 1 }
              !left { print }' "$dir"/networkLog_*.txt "$dir/run.log" | grep -m1 -E "$lost_pattern" || true)
  if [ -n "$lost" ]; then
    fail "$(name_of "$1"): a connection was lost: $lost"
  fi
}

# check_teams: every machine lists the same players' aircraft and sides at the match's end (the
# network trace's "State hash items: player aircraft teams (id team)"), one per machine, and the
# lobby balanced them: each joiner took the side with fewer of the others, so the sides hold
# half each (every case has an even number of machines), the host (the mission's player
# aircraft, entity 0) on the Allies ("-teamSeed 5"); of sixteen, seven joiners fly with the host.
check_teams() {
  local k name line first= allies axis entries
  for k in $(seq 1 "$machines"); do
    name=$(name_of "$k")
    line=$(grep -h "State hash items: player aircraft teams (id team)" "$run/$name"/networkLog_*.txt 2>/dev/null | tail -1 |
           sed 's/.*player aircraft teams (id team)//' || true)
    [ -n "$line" ] || fail "$name: no \"State hash items: player aircraft teams\" line in its network log"
    [ -z "$first" ] || [ "$line" = "$first" ] || fail "$name: the players' sides differ: \"$line\", the host's \"$first\""
    first=$line
  done
  entries=$(echo "$first" | wc -w)
  allies=$(echo "$first" | tr ' ' '\n' | grep -c ':1$' || true)
  axis=$(echo "$first" | tr ' ' '\n' | grep -c ':2$' || true)
  [ "$entries" = "$machines" ] || fail "$entries player aircraft at the match's end, $machines machines:$first"
  [ "$allies" = $((machines / 2)) ] && [ "$axis" = $((machines / 2)) ] ||
    fail "the lobby's sides are not balanced: $allies Allies, $axis Axis:$first"
  echo " $first " | grep -q " 0:1 " || fail "the host does not fly entity 0 on the Allies:$first"
  echo "lan $case_name: sides: $allies Allies (the host and $((allies - 1)) joiners), $axis Axis"
}

# check_starts: the host chose every start ("aiNetworkController: entity <id> (team <t>) spawns at
# respawner <id> (<x>, <y>, <z>)" in its network trace); each player's first start is a place of
# its own, the host's (entity 0) the Allies' first, where the fight begins.
check_starts() {
  local firsts places
  firsts=$(grep -h "aiNetworkController: entity [0-9]* (team [0-9]*) spawns at respawner" "$run"/host/networkLog_*.txt |
           sed 's/.*aiNetworkController: entity \([0-9]*\) (team [0-9]*) spawns at respawner \([0-9]*\) (\(.*\))$/\1 \2 \3/' |
           awk '!seen[$1]++')
  [ "$(echo "$firsts" | grep -c .)" = "$machines" ] ||
    fail "the host chose $(echo "$firsts" | grep -c .) players' starts, $machines machines: $(echo "$firsts" | tr '\n' ';')"
  places=$(echo "$firsts" | cut -d' ' -f3- | sort | uniq -d)
  [ -z "$places" ] || fail "two aircraft started at one place ($(echo "$places" | head -1)): $(echo "$firsts" | tr '\n' ';')"
  echo "$firsts" | grep -q "^0 410 " || fail "the host did not start at the fight's start (410): $(echo "$firsts" | tr '\n' ';')"
  echo "lan $case_name: starts: $machines players at $machines places"
}

# report_links: each machine's link statistics as its game logged them when its transport's host
# closed at the network's shutdown, and its played frames' times (none from a killed machine).
report_links() {
  local k name line
  for k in $(seq 1 "$machines"); do
    name=$(name_of "$k")
    line=$(grep -h "Host link: " "$run/$name/run.log" 2>/dev/null | tail -1 | sed 's/.*Host link: //' || true)
    [ -n "$line" ] && echo "lan $case_name: $name link: $line"
    line=$(grep -h "Frame time: " "$run/$name/run.log" 2>/dev/null | tail -1 | sed 's/.*Frame time: //' || true)
    [ -n "$line" ] && echo "lan $case_name: $name frame time: $line"
  done
  return 0
}

hashes=()
counted=$machines
case "$case_name" in
  kill-joiner)
    check_clean_end 1
    # The host saw the connection go within 30 s of the kill (watched as its logs grew, above: the
    # network time of its trace lines is not the wall clock), dropped the joiner and completed the
    # mission alone.
    grep -qE "$lost_pattern" "$run"/host/networkLog_*.txt "$run/host/run.log" ||
      fail "host: the joiner's lost connection (reason 101-105) was not logged"
    grep -qF "aiNetworkController::OnPlayerLeft(1)->Process" "$run"/host/networkLog_*.txt ||
      fail "host: the joiner's player was not dropped"
    check_match 1
    hashes+=("$hash")
    counted=1
    ;;
  kill-host)
    check_clean_end 2
    grep -qE "ngUiErrorDialog claiming error .* with ID (39|4)\b" "$run"/join1/networkLog_*.txt ||
      fail "join1: the error dialog did not claim error 39 or 4"
    # Its script dismissed it as the player would (resolution 3; the network front end's own
    # shutdown resolves what is left with 2), and the game left through the network front end
    # for the front end's menu.
    grep -qE "Resolving error [0-9a-f]+ with ID (39|4) \(.*\), resolution 3" "$run"/join1/networkLog_*.txt ||
      fail "join1: the lost host's error was not dismissed: $(grep -hE "Resolving error" "$run"/join1/networkLog_*.txt | tail -1)"
    grep -qF "meNetworkFlowNode - network front end down" "$run/join1/run.log" ||
      fail "join1: the network front end did not go down"
    grep -qF 'feFrontEnd - screen "Menu" up' "$run/join1/run.log" || fail "join1: the front end's menu did not come back"
    # The dialog draws its words over the mission with the fonts it kept from the front end.
    if grep -qF "is not loaded: the text fields" "$run/join1/run.log"; then
      fail "join1: $(grep -m1 -F "is not loaded: the text fields" "$run/join1/run.log" | sed 's/.*ERROR : //')"
    fi
    [ $((SECONDS - killed_at)) -le "$limit" ] || fail "join1 took too long to leave"
    report_links
    echo "lan $case_name: 1 process (the host killed), the joiner left through the error dialog"
    exit 0
    ;;
  *)
    for k in $(seq 1 "$machines"); do
      [ "$case_name" = hostile ] && check_hostile_end "$k"
      check_clean_end "$k"
      if [ "$case_name" = hostile ]; then check_hostile_no_loss "$k"; else check_no_loss "$k"; fi
      check_match "$k"
      hashes+=("$hash")
      if [ "$case_name" = impaired ]; then
        grep -qF "Network impairment: loss 0.100" "$run/$(name_of "$k")/run.log" ||
          fail "$(name_of "$k"): the impairment was not in force"
      fi
    done
    check_teams
    check_starts
    ;;
esac
grep -qF "DISCOVERY: broadcasting response in reply to $(printf '%02x' ${subnet//./ } 2)" "$run"/host/networkLog_*.txt ||
  fail "the host did not answer join1's discovery request"
grep -qF "DISCOVERY: Found a new session #" "$run"/join1/networkLog_*.txt "$run/join1/run.log" ||
  fail "join1 did not find the session by discovery"
for hash in "${hashes[@]}"; do
  [ "$hash" = "${hashes[0]}" ] || fail "the State hashes differ: ${hashes[*]}"
done
report_links
[ "$ended_as" = "failed by its timer" ] && echo "lan $case_name: the fight outlasted the mission's timer (\"$timer_failure\" on all)"
echo "lan $case_name: $counted processes, State hash ${hashes[0]} on all"
