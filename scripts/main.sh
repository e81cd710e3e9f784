#!/usr/bin/env bash
# Installs what is missing, builds Tarnwing and its demo data, and runs the main job: the game
# started from its packed demo data, driven by the test script testscripts/smoke.lua, writing
# build/release/autotest-smoke/TestReport_w32.html; the job fails unless the report is green.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release
exec bash scripts/autotest.sh build/release smoke "$@"
