#!/usr/bin/env bash
# Checks the installed program the way a user meets it, apart from the build tree:
#   1. `cmake --install` into a fresh prefix: the programs, the engine library, the menu entry, the icon, the
#      MIME type, the man pages and the demo package are where they belong, and the programs' RUNPATH
#      finds the installed engine;
#   2. the installed `velmora rebrand` on the installed demo package (and the engine it loaded is the
#      installed one), checked with qpdf and pdftotext;
#   3. the installed window under Xvfb, opened with the installed demo folder as its argument: a picture of
#      the whole X screen, and the window's own picture after loading the package;
#   4. desktop-file-validate on the menu entry, `man velmora` and `man velmora-rebrander` from the prefix;
#   5. with --dpkg (as root): `cpack -G DEB`, `dpkg -i` of the package, steps 2 and 3 on /usr, then
#      `dpkg -P` (unless --keep-package).
# Pictures and the rebranded PDFs go to --output-dir (default: BUILD/install-check).
#
# Usage: scripts/install-check.sh [--build-dir DIR] [--output-dir DIR] [--no-build] [--dpkg] [--keep-package]
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$top/build}"
output=""
do_build=1
do_dpkg=0
keep_package=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build-dir) build="$2"; shift 2 ;;
    --output-dir) output="$2"; shift 2 ;;
    --no-build) do_build=0; shift ;;
    --dpkg) do_dpkg=1; shift ;;
    --keep-package) keep_package=1; shift ;;
    *) echo "install-check: unknown argument $1" >&2; exit 2 ;;
  esac
done
output="${output:-$build/install-check}"

fail() { echo "install-check: FAILED: $*" >&2; exit 1; }
step() { echo "== $*"; }

if [[ $do_build -eq 1 ]]; then
  BUILD_DIR="$build" "$top/scripts/build.sh"
else
  # The packages this check uses (xvfb, desktop-file-utils) come from scripts/packages.txt.
  "$top/scripts/install-deps.sh"
fi
for tool in xvfb-run desktop-file-validate man qpdf pdftotext readelf; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done
[[ -x "$build/bin/grab_screen" ]] || fail "no $build/bin/grab_screen: build the tree first"

rm -rf "$output"
mkdir -p "$output"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# The programs run with a plain environment: nothing of the build tree or of this shell may help them.
run_plain() { env -i PATH=/usr/bin:/bin HOME="$scratch" LANG=C.UTF-8 "$@"; }

demo_values=(--set "Olivia Brandt=Jane Example" --set "VENDOR123=JANE42"
             --set "www.brightfield-media.example.com=www.jane.example.net")

# Rebrands the demo package of an installed tree with its own velmora and checks the result.
check_cli() {
  local bin="$1" demo="$2" name="$3"
  local pdf="$output/$name-rebranded.pdf"
  step "$name: $bin/velmora rebrand on $demo"
  run_plain LD_DEBUG=libs "$bin/velmora" rebrand --package "$demo" --output "$pdf" "${demo_values[@]}" \
    >"$scratch/rebrand.out" 2>"$scratch/rebrand.err" || {
    cat "$scratch/rebrand.out" "$scratch/rebrand.err" >&2; fail "velmora rebrand failed"; }
  grep -qx "Process complete!" "$scratch/rebrand.out" || fail "velmora rebrand did not say Process complete!"
  local engine
  engine="$(sed -n 's/.*calling init: \(.*libdynapdf\.so\)$/\1/p' "$scratch/rebrand.err" | head -1)"
  [[ -n "$engine" ]] || fail "velmora loaded no engine"
  [[ "$(readlink -f "$engine")" == "$(readlink -f "$bin/..")"/* ]] || fail "velmora loaded $engine, not the installed engine"
  echo "   engine loaded from $engine"
  qpdf --check "$pdf" >/dev/null || fail "qpdf --check $pdf"
  pdftotext "$pdf" - | grep -q "Jane Example" || fail "the rebranded PDF does not say Jane Example"
  ! pdftotext "$pdf" - | grep -q "Olivia Brandt" || fail "the rebranded PDF still says Olivia Brandt"
  echo "   $pdf: rebranded, qpdf --check passes"
}

# Opens the installed window under Xvfb on the installed demo folder, and takes the pictures.
check_window() {
  local bin="$1" demo="$2" name="$3"
  step "$name: $bin/velmora-rebrander $demo under Xvfb"
  local screen_png="$output/$name-window-screen.png" loaded_png="$output/$name-window-loaded.png"
  run_plain XDG_RUNTIME_DIR="$scratch" xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
    # Each program gets a time limit: a message box nobody answers must not hang the check.
    timeout 60 "$1/velmora-rebrander" "$2" & window=$!
    status=0
    timeout 30 "$3" "$4" 15 || status=1
    kill "$window" 2>/dev/null || true
    wait "$window" 2>/dev/null || true
    # The window'"'"'s own picture after its load button, on the same X server and with the folder argument.
    VELMORA_SCREENSHOT="$5" VELMORA_SCREENSHOT_LOADED=1 timeout 30 "$1/velmora-rebrander" "$2" || status=1
    exit $status' check "$bin" "$demo" "$build/bin/grab_screen" "$screen_png" "$loaded_png" \
    || fail "the window did not show under Xvfb"
  [[ -s "$screen_png" && -s "$loaded_png" ]] || fail "no window pictures"
  echo "   pictures: $screen_png $loaded_png"
}

step "cmake --install into a fresh prefix"
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" || { cat "$scratch/install.log" >&2; fail "cmake --install"; }
libdir="$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")"
libdir="${libdir:-lib}"
for file in bin/velmora bin/velmora-rebrander "$libdir/libdynapdf.so" \
            share/applications/velmora-rebrander.desktop \
            share/icons/hicolor/scalable/apps/velmora-rebrander.svg \
            share/mime/packages/velmora-rebrander.xml \
            share/man/man1/velmora.1.gz share/man/man1/velmora-rebrander.1.gz \
            share/velmora-rebrander/demo/file.dat share/velmora-rebrander/demo/variables.dat; do
  [[ -e "$prefix/$file" ]] || fail "cmake --install did not install $file"
done
for program in velmora velmora-rebrander; do
  readelf -d "$prefix/bin/$program" | grep -q "RUNPATH.*\$ORIGIN/../$libdir" \
    || fail "$program has no RUNPATH \$ORIGIN/../$libdir"
done
echo "   $(cd "$prefix" && find . -type f | wc -l) files installed under $prefix"

check_cli "$prefix/bin" "$prefix/share/velmora-rebrander/demo" prefix
check_window "$prefix/bin" "$prefix/share/velmora-rebrander/demo" prefix

step "desktop-file-validate"
desktop-file-validate "$prefix/share/applications/velmora-rebrander.desktop" || fail "desktop-file-validate"
echo "   velmora-rebrander.desktop is valid"

step "man pages"
for page in velmora velmora-rebrander; do
  run_plain MANPAGER=cat MANWIDTH=100 man -M "$prefix/share/man" "$page" >"$output/man-$page.txt" 2>&1 \
    || { cat "$output/man-$page.txt" >&2; fail "man $page"; }
  grep -q "^NAME" "$output/man-$page.txt" || fail "man $page shows no page"
  echo "   man $page: $(sed -n '/^NAME/{n;p;q}' "$output/man-$page.txt" | sed 's/^ *//')"
done

if [[ $do_dpkg -eq 1 ]]; then
  [[ "$(id -u)" -eq 0 ]] || fail "--dpkg needs root (dpkg -i)"
  step "cpack -G DEB and dpkg -i"
  (cd "$build" && cpack -G DEB -B "$scratch/package" >"$scratch/cpack.log") || { cat "$scratch/cpack.log" >&2; fail "cpack"; }
  deb="$(ls "$scratch"/package/velmora-rebrander_*.deb)"
  cp "$deb" "$output/"
  dpkg-deb --info "$deb" | sed -n 's/^ \(Depends\|Package\|Version\):/   \1:/p'
  export DEBIAN_FRONTEND=noninteractive
  dpkg -i "$deb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; fail "dpkg -i $deb"; }
  [[ $keep_package -eq 1 ]] || trap 'dpkg -P velmora-rebrander >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
  [[ "$(command -v velmora)" == /usr/bin/velmora ]] || fail "velmora is not /usr/bin/velmora after dpkg -i"
  check_cli /usr/bin /usr/share/velmora-rebrander/demo package
  check_window /usr/bin /usr/share/velmora-rebrander/demo package
  run_plain MANPAGER=cat man velmora | grep -q "^NAME" || fail "man velmora after dpkg -i"
  desktop-file-validate /usr/share/applications/velmora-rebrander.desktop || fail "desktop-file-validate"
  echo "   installed from $(basename "$deb"): velmora, velmora-rebrander, man velmora work"
fi

step "install check passed; pictures and PDFs in $output"
