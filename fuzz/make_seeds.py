"""Takes the corpus apart into seed inputs for the fuzz targets (called by fuzz/make-seeds.sh)."""
import base64
import glob
import hashlib
import json
import os
import subprocess
import sys

top, out = sys.argv[1], sys.argv[2]
TARGETS = ["content", "cmap", "font_simple", "font_type3", "font_composite", "font_program", "variables",
           "csv", "engine"]
for target in TARGETS:
    os.makedirs(os.path.join(out, target), exist_ok=True)


def save(target, data):
    name = hashlib.sha1(data).hexdigest()[:16]
    with open(os.path.join(out, target, name), "wb") as f:
        f.write(data)


# The first byte of a font_program input chooses the embedding (see font_program_fuzzer.cpp).
FONT_MAGIC = [(b"%!", 0), (b"\x80\x01", 0), (b"\x00\x01\x00\x00", 1), (b"true", 1), (b"OTTO", 4), (b"\x01\x00", 2)]

pdfs = sorted(glob.glob(os.path.join(top, "tests", "corpus", "*.pdf")))
for pdf in pdfs:
    data = open(pdf, "rb").read()
    for target in ("engine", "font_simple", "font_type3", "font_composite"):
        save(target, data)
    shown = subprocess.run(["qpdf", "--json=2", "--json-stream-data=inline", "--decode-level=generalized", pdf],
                           capture_output=True)
    if not shown.stdout:
        continue
    objects = json.loads(shown.stdout)["qpdf"][1]
    for key, value in objects.items():
        stream = value.get("stream") if isinstance(value, dict) else None
        if not stream or "data" not in stream:
            continue
        body = base64.b64decode(stream["data"])
        if b"begincmap" in body:
            save("cmap", body)
        elif any(body.startswith(magic) for magic, _ in FONT_MAGIC):
            choice = next(c for magic, c in FONT_MAGIC if body.startswith(magic))
            if choice == 2 and stream.get("dict", {}).get("/Subtype") == "/CIDFontType0C":
                choice = 3
            save("font_program", bytes([choice]) + body)
        elif b"BT" in body or b" re" in body or b" Do" in body:
            save("content", body)

# Predefined CMaps of the system, the small ones (the large ones are found through usecmap anyway).
for cmap in sorted(glob.glob("/usr/share/poppler/cMap/*/*")):
    if os.path.getsize(cmap) < 16384:
        save("cmap", open(cmap, "rb").read())
save("cmap", b"/UniJIS-UCS2-H usecmap\n1 begincodespacerange <00> <ff> endcodespacerange\n"
             b"2 beginbfrange <20> <7e> <0020> <80> <81> [<00e9> <d835dc00>] endbfrange\n"
             b"1 begincidrange <0000> <ffff> 0 endcidrange\n")

variables = os.path.join(top, "samples", "variables.dat")
if os.path.exists(variables):
    save("variables", open(variables, "rb").read())
save("variables", b"0123456789abcdef0123456789abcdef\r\n1^Olivia Brandt^Olivia Brandt^Text^1^^NAME\r\n"
                  b"1^https://a.example/?r=V1^V1^Link^2^0^V1\r\n")

for csv in (b"NAME,output\r\nAda,ada.pdf\r\n", b"\xef\xbb\xbfA,B\n\"x, \"\"y\"\"\",\n",
            b"NAME\n\"line\nbreak\"\n"):
    save("csv", csv)

for target in TARGETS:
    count = len(os.listdir(os.path.join(out, target)))
    print(f"{target}: {count} seeds")
