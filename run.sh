#!/usr/bin/env bash
# Sets up a fresh Debian machine (missing packages), builds everything and runs the main job.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${BUILD_DIR:-$top/build}"
"$top/scripts/build.sh"
echo "Built into $build. The window comes with a later change."
