#!/bin/bash
# Makes the demo package: file.dat (the guide laid out by demo_guide.py with
# ReportLab) and the digest line of variables.dat. The records of
# variables.dat are written by hand (see README.md); this script only puts
# the new digest in their first line and checks that every tagged text and
# link is still in the PDF where the records say.
#
# Needs (Debian): python3-reportlab fonts-liberation2 poppler-utils qpdf.
# file.dat is committed, so building the project needs none of these.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3

"$python" -c 'import reportlab' 2>/dev/null || { echo "make-demo: python3-reportlab is not installed" >&2; exit 1; }
for tool in qpdf pdftotext; do
    command -v "$tool" >/dev/null || { echo "make-demo: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$python" "$here/demo_guide.py" "$work/guide.pdf"
qpdf --check "$work/guide.pdf" >/dev/null
mv "$work/guide.pdf" "$here/file.dat"

# The first line is the MD5 of file.dat in lower case; the records stay.
digest=$(md5sum "$here/file.dat" | cut -d' ' -f1)
if [ -f "$here/variables.dat" ]; then
    tail -n +2 "$here/variables.dat" >"$work/records"
else
    : >"$work/records"
fi
{ printf '%s\n' "$digest"; cat "$work/records"; } >"$work/variables.dat"
mv "$work/variables.dat" "$here/variables.dat"

"$python" "$here/check_package.py" "$here/file.dat" "$here/variables.dat"
echo "make-demo: file.dat $(stat -c %s "$here/file.dat") bytes, digest $digest"
