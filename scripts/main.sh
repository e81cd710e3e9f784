#!/usr/bin/env bash
# The main job: installs what is missing, builds Tarnwing and its demo data, runs the smoke
# autotest, then plays the demo mission (or the mission named) headless from start to end with
# scripts/play.sh --rendered: on the headless GL device at 640x360 with the sound mixed offline,
# writing a screenshot every 5 s of game time and at the mission's end, their contact sheet and
# the whole run's mix (WAV) into the run folder, whose places the last lines print. The job fails
# unless the run logs "Mission Status - Mission Complete!" and exits 0. play.sh's settings apply
# (TW_MAIN_SKIP_BUILD, TW_JOB_WORKERS, TW_MAIN_TIMEOUT, TW_MAIN_BUILD).
set -euo pipefail
cd "$(dirname "$0")/.."
exec bash scripts/play.sh --rendered "$@"
