#!/usr/bin/env bash
# Set-up, build and every test, headless: OpenGL through Mesa's offscreen
# driver, audio on SDL's dummy driver, dialogs under a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
# A short libFuzzer run of every reader of outside data (longer runs by hand).
bash scripts/fuzz.sh "${PIRKEL_FUZZ_SECONDS:-10}"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy PIRKEL_NONINTERACTIVE=1
cd build
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j2 "$@"
