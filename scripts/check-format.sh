#!/usr/bin/env bash
# Fails when a C or C++ file of the tree (tracked, or new and not ignored) differs from what clang-format
# makes of it with the repository's .clang-format (fix with: clang-format -i on the files it names).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
format="$(command -v clang-format-14 || command -v clang-format)"
git ls-files -z --cached --others --exclude-standard '*.c' '*.cpp' '*.h' | xargs -0 "$format" --dry-run --Werror
