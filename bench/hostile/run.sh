#!/usr/bin/env bash
# Times every hostile case of make_hostile.py through the whole run (velmora rebrand: package check, open,
# search and replace on the page, write) and prints seconds, peak memory, the exit status, the final status
# line and whether qpdf --check passes the written copy ("as-input": it does not pass the input either). Each case should end within 10 s and 1 GiB, with a
# correct copy or a clear message; a case is cut off after 120 s.
#   bench/hostile/run.sh [CASES_DIR]     (needs a build: $BUILD_DIR or build/)
set -uo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
velmora="${VELMORA:-${BUILD_DIR:-$top/build}/bin/velmora}"
cases="${1:-$(mktemp -d)}"
[ -d "$cases/variables-100k" ] || python3 "$top/bench/hostile/make_hostile.py" "$cases" >/dev/null
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

printf '%-22s %8s %9s %5s  %-7s %s\n' case seconds "peak MiB" exit check status
for folder in "$cases"/*/; do
    name="$(basename "$folder")"
    output="$scratch/$name.pdf"
    /usr/bin/time -f '%e %M' -o "$scratch/time" timeout 120 "$velmora" rebrand --package "$folder" \
        --output "$output" --set "NAME=Jane Example" >"$scratch/out" 2>"$scratch/err"
    status=$?
    # The last line holds the figures ("Command exited with non-zero status" may come first).
    read -r seconds kilobytes < <(tail -1 "$scratch/time") || { seconds="?"; kilobytes=0; }
    [[ "$kilobytes" =~ ^[0-9]+$ ]] || kilobytes=0
    check="-"
    if [ -f "$output" ]; then
        if qpdf --check "$output" >/dev/null 2>&1; then
            check="ok"
        elif qpdf --check "$folder/file.dat" >/dev/null 2>&1; then
            check="damaged"
        else
            check="as-input"  # qpdf finds fault with the input already
        fi
    fi
    line="$(tail -1 "$scratch/out")"
    [ -n "$line" ] || line="$(grep -v '^Command exited' "$scratch/err" | tail -1)"
    printf '%-22s %8s %9d %5s  %-7s %s\n' "$name" "$seconds" $((kilobytes / 1024)) "$status" "$check" "${line:0:90}"
done
