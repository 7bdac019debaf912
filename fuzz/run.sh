#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) into
# build-fuzz/ (or $FUZZ_BUILD_DIR) and runs each for SECONDS (default 60), FUZZ_PARALLEL targets at a time
# (default 4: each uses one core). Each target starts from its seeds and regression inputs and keeps what
# it learns in build-fuzz/corpus/<target>. Prints executions and coverage per target; exits non-zero when a
# target found a crash, a leak, a sanitizer report, a timeout or excess memory (the input is then in
# build-fuzz/findings/<target>/: add it to fuzz/regressions/<target>/ with the fix).
#   fuzz/run.sh 600            every target for ten minutes
#   fuzz/run.sh 60 cmap csv    only these targets
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$top/build-fuzz}"
seconds="${1:-60}"
shift || true
parallel="${FUZZ_PARALLEL:-4}"

"$top/scripts/install-deps.sh"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_FUZZ=ON >/dev/null
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(content cmap font_simple font_type3 font_composite font_program variables csv engine)
fi
cmake --build "$build" -j"$parallel" --target "${targets[@]/#/fuzz_}" >/dev/null
"$top/fuzz/make-seeds.sh" "$build/fuzz-seeds" >/dev/null

run_target() {
    local name="$1"
    local corpus="$build/corpus/$name" findings="$build/findings/$name"
    mkdir -p "$corpus" "$findings" "$top/fuzz/regressions/$name"
    # Bounds a report is made for: a single input running 25 s, or the process using 2 GiB.
    "$build/bin/fuzz_$name" "$corpus" "$build/fuzz-seeds/$name" "$top/fuzz/regressions/$name" \
        -dict="$top/fuzz/pdf.dict" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
        -max_len=262144 -print_final_stats=1 -artifact_prefix="$findings/" \
        >"$build/$name.log" 2>&1
}

pids=()
names=()
status=0
for name in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do sleep 1; done
    run_target "$name" &
    pids+=($!)
    names+=("$name")
done
for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then status=1; fi
done

printf '%-16s %14s %8s %8s  %s\n' target executions cov ft result
for name in "${names[@]}"; do
    log="$build/$name.log"
    execs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")"
    coverage="$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1)"
    cov="$(echo "$coverage" | awk '{print $2}')"
    ft="$(echo "$coverage" | awk '{print $4}')"
    found="$(ls -A "$build/findings/$name" 2>/dev/null | head -3 | tr '\n' ' ')"
    printf '%-16s %14s %8s %8s  %s\n' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${found:-no finding}"
    [ -z "$found" ] || status=1
done
exit $status
