#!/usr/bin/env bash
# Set-up, build, then start the game on the bundled data in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Only the game and its data: the tests are not needed to play.
bash scripts/build.sh pirkel game_data
exec build/bin/pirkel --data build/data "$@"
