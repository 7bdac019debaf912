#!/usr/bin/env bash
# Sets up a fresh Debian machine (missing packages), builds everything and opens the window on the demo
# package. Without a display it says so and rebrands the demo package on the command line instead.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${BUILD_DIR:-$top/build}"
"$top/scripts/build.sh"

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  echo "Opening the window on the demo package in $build/bin."
  exec "$build/bin/velmora-rebrander"
fi

echo "No display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so no window."
echo "Rebranding the demo package with demo values on the command line instead:"
output="$build/demo-rebranded.pdf"
"$build/bin/velmora" rebrand --package "$build/bin" --output "$output" \
  --set "Olivia Brandt=Jane Example" \
  --set "Brightfield Media=Example Works" \
  --set "www.brightfield-media.example.com=www.jane.example.net" \
  --set "olivia@brightfield-media.example.com=jane@jane.example.net" \
  --set "VENDOR123=JANE42"
echo "The rebranded PDF is $output"
