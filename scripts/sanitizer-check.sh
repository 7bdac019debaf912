#!/usr/bin/env bash
# The sanitizer stage of CI, after the normal build and tests (.ci/run):
#  1. AddressSanitizer + UndefinedBehaviorSanitizer (leaks on) over the engine, the text engine, the run and
#     the command line: their tests, and every fuzz target over its seeds and regression inputs;
#  2. ThreadSanitizer over `velmora batch --jobs 8`.
# Any report fails the stage. Builds into $BUILD_DIR-asan and $BUILD_DIR-tsan (default build-asan, build-tsan).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
base="${BUILD_DIR:-$top/build}"
jobs="${SANITIZER_JOBS:-$(nproc)}"
"$top/scripts/install-deps.sh"

# What the stage builds: everything but the window, its tests and the benchmarks.
asan_targets=(dynapdf velmora test_platform test_digest test_digest_large test_variables test_pdflib_binding
              test_textedit_geometry test_textedit_engine test_textedit_corpus test_pdfengine_fonts
              test_pdfengine_embed test_pdfengine_content test_pdfengine_docfonts_encode test_pdfengine_docfonts
              test_pdfengine_document test_pdfengine_spacing run_test cli_test
              fuzz_content fuzz_cmap fuzz_font_simple fuzz_font_type3 fuzz_font_composite fuzz_font_program
              fuzz_variables fuzz_csv fuzz_engine)

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
start=$SECONDS
cmake -S "$top" -B "$base-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=address,undefined >/dev/null
cmake --build "$base-asan" -j"$jobs" --target "${asan_targets[@]}" >/dev/null
echo "built in $((SECONDS - start)) s"
# Leaks are reported (fontconfig's configuration is released at exit); every report ends the program with
# an error, also in the programs the tests start.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:exitcode=86:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:exitcode=87"
export QT_QPA_PLATFORM=offscreen
start=$SECONDS
(cd "$base-asan" && ctest --output-on-failure -j"$jobs" --timeout 1800 -E '^(IncludeGraph|CorpusFidelity|InstallCheck|.*_NOT_BUILT)$')
echo "tests ran in $((SECONDS - start)) s"

echo "== ThreadSanitizer over velmora batch --jobs 8"
start=$SECONDS
cmake -S "$top" -B "$base-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=thread >/dev/null
cmake --build "$base-tsan" -j"$jobs" --target dynapdf velmora >/dev/null
export TSAN_OPTIONS="halt_on_error=1:exitcode=88:suppressions=$top/scripts/tsan.supp"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
velmora="$base-tsan/bin/velmora"
"$velmora" package "$top/tests/corpus/latex-hyperref.pdf" --output-dir "$scratch/package" \
    --text "Theodore Vance=NAME" --link harborlight.example.com >/dev/null
{
    echo "NAME,harborlight.example.com"
    for i in $(seq 1 24); do echo "Person $i,site$i.example.com"; done
} >"$scratch/values.csv"
"$velmora" batch --package "$scratch/package" --values "$scratch/values.csv" --output-dir "$scratch/out" \
    --jobs 8 >"$scratch/batch.log"
tail -1 "$scratch/batch.log"
echo "ThreadSanitizer stage in $((SECONDS - start)) s"
