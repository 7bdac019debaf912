#!/usr/bin/env bash
# Writes the seed inputs of every fuzz target into OUT/<target>/ (default build-fuzz/fuzz-seeds): the corpus
# PDFs whole, their decoded content streams, CMaps and font programs taken apart with qpdf, a few predefined
# CMaps, the demo package's variables file and small CSV files. Nothing here is committed: the seeds follow
# the corpus.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$top/build-fuzz/fuzz-seeds}"
rm -rf "$out"
mkdir -p "$out"
exec python3 "$top/fuzz/make_seeds.py" "$top" "$out"
