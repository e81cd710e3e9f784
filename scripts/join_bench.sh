#!/bin/bash
# The join's time, online against the LAN, on 127.0.0.1: two whole games per path, each line of
# their output stamped with the wall clock as it arrives (the games flush every log line). Online:
# twkitserver with the test accounts, the host's online_host autotest creates a game, the joiner's
# online_join finds it by quick match; LAN: lan_host and lan_join, found by discovery. All with
# "-lobbyonly" (both lobbies, then both leave). The joiner starts once the host's lobby hosts, as
# the process tests do.
# Printed per path: the host's CreateGame (its lobby Initialised => CreatingGame) to the client's
# InLobby, which holds the joiner's start and search; the join alone (the client's Connecting to
# its InLobby); the host's creating alone; then the ratios online / LAN.
# Usage: scripts/join_bench.sh [build folder, default build/release]. Needs tarnwing, tw_data and
# kitserver built. Its folders: <build>/join-bench/<online|lan>/<host|joiner>/run.log.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd) || exit 2
out="$build/join-bench"
key="hangar-key"
limit=240
rm -rf "$out"
mkdir -p "$out"

fail() { echo "join_bench: $*" >&2; exit 1; }
[ -x "$build/tarnwing" ] || fail "no $build/tarnwing"
[ -x "$build/tools/twkitserver" ] || fail "no $build/tools/twkitserver"

stamp() { while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done; }

# machine <dir> <args...>: one game in its folder, stamped log in run.log, exit status in status.txt.
machine() {
  local dir=$1
  shift
  mkdir -p "$dir"
  ( (cd "$dir" && exec env XDG_DATA_HOME="$dir/data" XDG_CONFIG_HOME="$dir/config" TW_GFX_DEVICE=null \
      timeout "$limit" "$build/tarnwing" -trace -disablesound -lobbyonly -jobWorkers 1 -dataroot "$build/data" "$@" 2>&1) |
      stamp > "$dir/run.log"
    echo "${PIPESTATUS[0]}" > "$dir/status.txt") &
  games+=($!)
}

# first_stamp <file> <text>: the stamp of the first line holding the text.
first_stamp() { grep -m1 -F -- "$2" "$1" | cut -d' ' -f1; }

# pair <path> <host line> <host args> -- <joiner args>: the host, then the joiner once the line shows.
pair() {
  local path=$1 hosted=$2 host_args=() joiner_args=()
  games=()
  shift 2
  while [ "$1" != "--" ]; do host_args+=("$1"); shift; done
  shift
  joiner_args=("$@")
  machine "$out/$path/host" "${host_args[@]}"
  local i
  for i in $(seq 1200); do
    grep -qF -- "$hosted" "$out/$path/host/run.log" 2>/dev/null && break
    sleep 0.1
  done
  machine "$out/$path/joiner" "${joiner_args[@]}"
  wait "${games[@]}"
  for side in host joiner; do
    [ "$(cat "$out/$path/$side/status.txt")" = 0 ] ||
      fail "$path $side exited $(cat "$out/$path/$side/status.txt"): $(tail -5 "$out/$path/$side/run.log")"
  done
}

# Online: the server on port 0, its port from its ready line.
server_data=$(mktemp -d)
mkfifo "$out/server.fifo"
"$build/tools/twkitserver" --listen 127.0.0.1:0 --data "$server_data" --accounts "$root/tests/kit/fixtures/accounts.txt" \
  --access-key "$key" > "$out/server.fifo" 2> "$out/server.err" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$server_data"' EXIT
exec 3< "$out/server.fifo"
read -r -t 10 ready <&3 || fail "no ready line from twkitserver: $(cat "$out/server.err")"
read -r _ _ _ port _ <<< "$ready"
[[ "$ready" == "kitserver listening "* && "$port" =~ ^[0-9]+$ ]] || fail "twkitserver said: $ready"
cat <&3 > "$out/server.log" &
for side in host joiner; do
  mkdir -p "$out/online/$side/config/Tarnwing2"
  printf '"key","value"\nServerHost,127.0.0.1\nServerPort,%s\nFirstCredential,%s\nSecondCredential,\n' "$port" "$key" \
    > "$out/online/$side/config/Tarnwing2/network.ini"
done
# The fixture's test accounts (tests/kit/fixtures/accounts.txt); their passwords stay in the test.
fixture="$root/tests/game/MatchMaking/OnlineProcesses/MM_OnlineGameProcesses_test.cpp"
host_password=$(sed -n 's/^constexpr const char\* kHostPassword = "\(.*\)";$/\1/p' "$fixture")
joiner_password=$(sed -n 's/^constexpr const char\* kJoinerPassword = "\(.*\)";$/\1/p' "$fixture")
[ -n "$host_password" ] && [ -n "$joiner_password" ] || fail "the test accounts' passwords were not found in $fixture"
ostrel="ngOstrelLobby performing state transition ngLobbyState_"
pair online "${ostrel}CreatingGame => ngLobbyState_InLobby" \
  -autotest online_host -onlinename wingleader -onlinepassword "$host_password" -- \
  -autotest online_join -onlinename tailgunner -onlinepassword "$joiner_password"

passed() { grep -qF -- "$2" "$out/$1/TestReport_w32.html" || fail "$1: its script did not pass: $(tail -5 "$out/$1/run.log")"; }
passed online/host "The host created the online game and the joiner reached its lobby"
passed online/joiner "The joiner found the online game by quick match and reached its lobby"

lan="Lobby manager state transition: ngLobbyState_"
pair lan "${lan}CreatingGame->ngLobbyState_InLobby" -autotest lan_host -- -autotest lan_join
passed lan/host "The host created the LAN game and the others reached its lobby"
passed lan/joiner "The joiner found the LAN game by discovery and reached its lobby"

# figure <path> <create> <hosted> <connecting> <joined>: ms from stamps.
declare -A ms
figure() {
  local path=$1 h="$out/$1/host/run.log" j="$out/$1/joiner/run.log" create hosted connecting joined
  create=$(first_stamp "$h" "$2")
  hosted=$(first_stamp "$h" "$3")
  connecting=$(first_stamp "$j" "$4")
  joined=$(first_stamp "$j" "$5")
  [ -n "$create" ] && [ -n "$hosted" ] && [ -n "$connecting" ] && [ -n "$joined" ] || fail "$path: a lobby line is missing"
  ms[$path.whole]=$(echo "($joined - $create) * 1000" | bc -l)
  ms[$path.join]=$(echo "($joined - $connecting) * 1000" | bc -l)
  ms[$path.create]=$(echo "($hosted - $create) * 1000" | bc -l)
  printf '%-7s CreateGame to client InLobby %8.1f ms; join (Connecting to InLobby) %7.1f ms; host creating %7.1f ms\n' \
    "$path" "${ms[$path.whole]}" "${ms[$path.join]}" "${ms[$path.create]}"
}
figure online "${ostrel}Initialised => ngLobbyState_CreatingGame" "${ostrel}CreatingGame => ngLobbyState_InLobby" \
  "${ostrel}Initialised => ngLobbyState_Connecting" "${ostrel}RetrievingGameInfo => ngLobbyState_InLobby"
figure lan "${lan}Initialised->ngLobbyState_CreatingGame" "${lan}CreatingGame->ngLobbyState_InLobby" \
  "->ngLobbyState_Connecting" "->ngLobbyState_InLobby"
for f in whole join create; do
  printf 'online / LAN, %-6s %6.2f\n' "$f" "$(echo "${ms[online.$f]} / ${ms[lan.$f]}" | bc -l)"
done
