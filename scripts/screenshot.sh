#!/usr/bin/env bash
# Makes docs/window.png: the window on the demo package, loaded, with one custom value typed in.
# Runs the built window on Qt's offscreen platform, so no display is needed.
# Usage: scripts/screenshot.sh [OUTPUT.png] [start|loaded]    (default: docs/window.png, loaded)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$top/build}"
output="${1:-$top/docs/window.png}"
state="${2:-loaded}"
window="$build/bin/velmora-rebrander"
if [[ ! -x "$window" ]]; then
  echo "No window program at $window: build first (scripts/build.sh)." >&2
  exit 1
fi
mkdir -p "$(dirname "$output")"
loaded=0
[[ "$state" == loaded ]] && loaded=1
QT_QPA_PLATFORM=offscreen VELMORA_SCREENSHOT="$output" VELMORA_SCREENSHOT_LOADED="$loaded" "$window"
echo "Wrote $output"
