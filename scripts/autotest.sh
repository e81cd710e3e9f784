#!/usr/bin/env bash
# autotest.sh <build folder> <script> [options...]: runs testscripts/<script>.lua against the
# game in a fresh folder under the build and checks the report's verdict: exit 0 only when green.
set -euo pipefail
build=$(cd "${1:?usage: autotest.sh <build folder> <script> [options...]}" && pwd)
script=${2:?usage: autotest.sh <build folder> <script> [options...]}
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
run="$build/autotest-$script"
rm -rf "$run"
mkdir -p "$run"
cd "$run"
"$build/tarnwing" -trace -autotest "$script" -renderAllFrames -dataroot "$build/data" "$@"
bash "$root/scripts/check_test_report.sh" TestReport_w32.html
