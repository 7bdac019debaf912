#!/usr/bin/env bash
# Installs what is missing, configures and builds the whole tree into build/ (or $BUILD_DIR); with
# VELMORA_WERROR=ON, compiler warnings are errors.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$top/build}"
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_WERROR="${VELMORA_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j"$(nproc)"
