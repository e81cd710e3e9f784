#!/usr/bin/env bash
# The link check: reads the floor table (floors.txt) and the floors' static libraries, and fails
# when a floor needs a symbol that it does not define itself and that only a floor it does not
# see defines: a call to a name defined above (or beside), which the include check cannot see
# when the name is declared in a lower floor's header. Run as
#   TwFloorLinkCheck.sh <floors.txt> <floor>=<library>...
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: TwFloorLinkCheck.sh <floors.txt> <floor>=<library>..." >&2
  exit 2
fi
table=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

floors=()
for entry in "$@"; do
  floor=${entry%%=*}
  library=${entry#*=}
  if [ ! -f "$library" ]; then
    echo "floor link check: the library of $floor ($library) is not built" >&2
    exit 1
  fi
  floors+=("$floor")
  # Defined: any kind but undefined; weak definitions count (inline functions, templates).
  (nm -g --defined-only "$library" 2>/dev/null | awk 'NF == 3 { print $3 }' | sort -u >"$work/$floor.defined") &
  (nm -g --undefined-only "$library" 2>/dev/null | awk '{ print $NF }' | sort -u >"$work/$floor.needed") &
done
wait

failures=0
for floor in "${floors[@]}"; do
  sees=$(awk -F'\t' -v floor="$floor" '$1 == "sees" && $2 == floor { print $3 }' "$table" | tr ',' ' ')
  known=("$work/$floor.defined")
  for seen in $sees; do
    [ -f "$work/$seen.defined" ] && known+=("$work/$seen.defined")
  done
  sort -u "${known[@]}" | comm -23 "$work/$floor.needed" - >"$work/$floor.open"
  for other in "${floors[@]}"; do
    [ "$other" = "$floor" ] && continue
    comm -12 "$work/$floor.open" "$work/$other.defined" >"$work/hits"
    if [ -s "$work/hits" ]; then
      count=$(wc -l <"$work/hits")
      echo "floor link check: $floor calls $count name(s) of floor $other, which $floor does not link:" >&2
      head -n 5 "$work/hits" | c++filt | sed 's/^/    /' >&2
      failures=$((failures + count))
    fi
  done
done
if [ "$failures" -gt 0 ]; then
  echo "floor link check: $failures call(s) reach a floor not linked (${#floors[@]} floors checked)" >&2
  exit 1
fi
echo "floor link check: ${#floors[@]} floors, no call reaches a floor not linked"
