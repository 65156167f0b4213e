#!/usr/bin/env bash
# Set-up, build, then start the game on the bundled data in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
exec build/bin/pirkel --data build/data "$@"
