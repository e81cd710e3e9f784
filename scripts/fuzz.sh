#!/usr/bin/env bash
# fuzz.sh [seconds]: builds the fuzz targets and runs each for longer than CI does
# (default 600 s per target). Failing inputs are kept in build/fuzz/fuzz-artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
bash scripts/setup.sh
bash scripts/build.sh fuzz tw_fuzz
exec bash fuzz/run_fuzz.sh build/fuzz --each "$seconds"
