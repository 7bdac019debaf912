#!/bin/bash
# Regenerates every PDF of the corpus from the sources in src/, with the real
# producers (pdflatex, LibreOffice, cairo through rsvg-convert, Ghostscript,
# ReportLab, qpdf, wkhtmltopdf, Chromium, groff, matplotlib). The PDFs are
# committed, so the tests need none of these; run this only after changing a
# source. Running it twice gives the same files.
#
# Producers (Debian packages): texlive-latex-base texlive-latex-recommended
# texlive-fonts-recommended lmodern libreoffice-writer-nogui
# librsvg2-bin ghostscript python3-reportlab qpdf poppler-utils wkhtmltopdf
# chromium groff python3-matplotlib, and the fonts fonts-liberation2
# fonts-dejavu-core fonts-droid-fallback fonts-crosextra-carlito
# fonts-crosextra-caladea.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
src=$here/src
python=/usr/bin/python3

# Fixed dates and a fixed environment, so that the producers write the same
# bytes on every run.
export SOURCE_DATE_EPOCH=1700000000 # 2023-11-14 22:13:20 UTC
export FORCE_SOURCE_DATE=1
export TZ=UTC LC_ALL=C.UTF-8
pinned_date=20231114221320

for tool in pdflatex libreoffice rsvg-convert ps2pdf qpdf pdftotext pdffonts pdfinfo wkhtmltopdf chromium groff; do
    command -v "$tool" >/dev/null || { echo "make-corpus: $tool is not installed" >&2; exit 1; }
done
"$python" -c 'import reportlab' 2>/dev/null || { echo "make-corpus: python3-reportlab is not installed" >&2; exit 1; }
"$python" -c 'import matplotlib' 2>/dev/null || { echo "make-corpus: python3-matplotlib is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Bitmap fonts that mktexpk makes go into the scratch folder, not the user's tree.
export TEXMFVAR=$work/texmf-var

latex() { # NAME: src/NAME.tex -> NAME.pdf
    (cd "$work" && TEXINPUTS="$src:" pdflatex -interaction=nonstopmode -halt-on-error "$src/$1.tex" >"$work/$1.console" 2>&1) ||
        { cat "$work/$1.console" >&2; exit 1; }
    cp "$work/$1.pdf" "$here/$1.pdf"
}

pin() { "$python" "$src/pin_ids.py" "$1" "$pinned_date"; }

echo "pdflatex"
latex latex-hyperref
latex latex-type3-base14
# The letter (src/latex-body.tex) in three font set-ups.
latex latex-lmodern
latex latex-times
latex latex-cm-ot1

echo "LibreOffice"
libreoffice -env:UserInstallation="file://$work/lo-profile" --headless --convert-to pdf \
    --outdir "$work" "$src/writer-unicode.fodt" >"$work/lo.out" 2>&1 || { cat "$work/lo.out" >&2; exit 1; }
cp "$work/writer-unicode.pdf" "$here/writer-unicode.pdf"
pin "$here/writer-unicode.pdf"
libreoffice -env:UserInstallation="file://$work/lo-profile" --headless --convert-to pdf \
    --outdir "$work" "$src/writer-carlito.fodt" >"$work/lo.out" 2>&1 || { cat "$work/lo.out" >&2; exit 1; }
cp "$work/writer-carlito.pdf" "$here/writer-carlito.pdf"
pin "$here/writer-carlito.pdf"
libreoffice -env:UserInstallation="file://$work/lo-profile" --headless --convert-to pdf \
    --outdir "$work" "$src/writer-footer.fodt" >"$work/lo.out" 2>&1 || { cat "$work/lo.out" >&2; exit 1; }
cp "$work/writer-footer.pdf" "$here/writer-footer.pdf"
pin "$here/writer-footer.pdf"

echo "cairo"
rsvg-convert -f pdf -o "$here/cairo-type0.pdf" "$src/cairo-page1.svg" "$src/cairo-page2.svg"
rsvg-convert -f pdf -o "$here/cairo-links-damaged.pdf" "$src/cairo-links.svg"

echo "Ghostscript"
ps2pdf -dPDFSETTINGS=/prepress "$src/ghostscript-type3.ps" "$here/ghostscript-type3.pdf"
pin "$here/ghostscript-type3.pdf"

echo "ReportLab"
"$python" "$src/reportlab_forms.py" "$here/reportlab-forms.pdf"
"$python" "$src/reportlab_stamp.py" "$work/stamp.pdf"

echo "wkhtmltopdf"
wkhtmltopdf --quiet -s A5 -T 18mm -B 18mm -L 18mm -R 18mm "$src/html-letter.html" "$here/wkhtmltopdf-letter.pdf" \
    >"$work/wk.out" 2>&1 || { cat "$work/wk.out" >&2; exit 1; }
pin "$here/wkhtmltopdf-letter.pdf"

echo "Chromium"
# A fresh profile and no network: nothing but the page goes into the file. The sandbox needs a user
# other than root.
chromium_flags=(--headless --disable-gpu --no-first-run --disable-background-networking
    --disable-component-update --disable-sync --user-data-dir="$work/chromium-profile" --no-pdf-header-footer)
[ "$(id -u)" = 0 ] && chromium_flags+=(--no-sandbox)
chromium "${chromium_flags[@]}" --print-to-pdf="$here/chromium-letter.pdf" "file://$src/html-letter.html" \
    >"$work/chromium.out" 2>&1 || { cat "$work/chromium.out" >&2; exit 1; }
pin "$here/chromium-letter.pdf"

echo "groff"
groff -Kutf8 -ms -mpdfmark -Tpdf -P-pa5 -dpaper=a5 "$src/groff-letter.ms" >"$here/groff-letter.pdf"

echo "matplotlib"
"$python" "$src/matplotlib_letter.py" "$here/matplotlib-letter.pdf"

echo "qpdf"
# The stamp laid over both pages of the Ghostscript file. qpdf moves each
# page's own content into a form XObject of its own and draws the stamp as a
# second form, one object shared by both pages.
qpdf --deterministic-id "$here/ghostscript-type3.pdf" --overlay "$work/stamp.pdf" --repeat=1 -- \
    "$here/qpdf-overlay.pdf"

# Hand-written objects read by qpdf: page contents split into several streams
# (one text object runs across three of them) and a footer stream shared by
# both pages.
(cd "$src" && qpdf --json-input qpdf-multistream.json --deterministic-id "$here/qpdf-multistream.pdf")

# The ReportLab file encrypted with AES-128 and an empty user password: it
# opens without asking, and its strings (the link addresses too) are
# encrypted. The static ID and IV are qpdf's options for reproducible output.
qpdf --static-id --static-aes-iv --encrypt "" corpus-owner 128 --use-aes=y -- \
    "$here/reportlab-forms.pdf" "$here/qpdf-encrypted.pdf"

echo "checking"
for f in "$here"/*.pdf; do
    case $(basename "$f") in
    cairo-links-damaged.pdf) qpdf --check "$f" >/dev/null 2>&1 || true ;; # damaged on purpose
    *) qpdf --check "$f" >/dev/null ;;
    esac
done
"$python" "$src/check_cases.py" "$here"
ls -l "$here"/*.pdf
