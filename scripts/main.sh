#!/usr/bin/env bash
# The main job: installs what is missing, builds Tarnwing and its demo data, runs the smoke
# autotest, then plays the demo mission (or the mission named) headless from start to end with
# scripts/play.sh --rendered: on the headless GL device at 640x360 with the sound mixed offline,
# writing a screenshot every 5 s of game time and at the mission's end, their contact sheet and
# the whole run's mix (WAV) into the run folder, whose places the last lines print. The job fails
# unless the run logs "Mission Status - Mission Complete!" and exits 0. For the demo mission it
# then walks the front end with scripts/walk.sh --rendered: no boot level, the splash through the
# mission select, the same mission, its results, debriefing, rewards and autosave back to the menu
# and its quit, each screen's first frame in build/release/frontend-walk/shots/; the job fails on a
# line of that chain missing, a "State hash" other than the boot-level run's, a non-zero exit, or
# a walk stuck on a screen past TW_MAIN_TIMEOUT (named by that screen). Then two game processes
# play the network demo dogfight over a LAN of network namespaces (scripts/lan.sh --case clean:
# the host and a joiner found by LAN discovery complete the mission with equal network-form
# "State hash" lines); the job fails on its failure. play.sh's settings apply (TW_MAIN_SKIP_BUILD,
# TW_JOB_WORKERS, TW_MAIN_TIMEOUT, TW_MAIN_BUILD).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/play.sh --rendered "$@"
if [ "${1:-demo_dogfight}" = demo_dogfight ]; then
  bash scripts/walk.sh --rendered
  bash scripts/lan.sh --case clean
fi
