#!/usr/bin/env bash
# Installs what is missing, builds Tarnwing and its demo data, and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release
cd build/release
exec ./tarnwing -trace -frames 120 "$@"
