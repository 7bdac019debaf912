#!/usr/bin/env bash
# Fails when a tracked C or C++ file differs from what clang-format makes of it with the repository's
# .clang-format (fix with: git ls-files '*.c' '*.cpp' '*.h' | xargs clang-format -i).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
format="$(command -v clang-format-14 || command -v clang-format)"
git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 "$format" --dry-run --Werror
