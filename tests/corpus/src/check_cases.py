"""Checks cases.tsv against the PDFs with independent tools: the page count
(pdfinfo), every search count (pdftotext -raw), and the features that can be
seen from outside (pdffonts, qpdf --json, qpdf --qdf).

A count is the number of occurrences on that page of pdftotext -raw's text
with every run of white space read as one space. A "wrapped=" text must in
addition occur in no single line of that text: it only exists across a line
break.

Usage: python3 check_cases.py CORPUS_DIR
"""
import json
import re
import subprocess
import sys

KNOWN_FEATURES = {
    "kerned-tj", "subset-truetype", "subset-type1", "type0", "type3", "standard14",
    "standard14-no-widths", "ligatures", "rotated", "form-xobject", "links", "multi-stream",
    "non-latin", "damaged", "encrypted",
}


def run(*args):
    return subprocess.run(args, capture_output=True, text=True).stdout


def page_text(path, page):
    return run("pdftotext", "-q", "-raw", "-f", str(page), "-l", str(page), path, "-")


def fonts(path):
    rows = run("pdffonts", path).splitlines()[2:]
    # name, type (one or two words), encoding, emb, sub, uni, object number, generation
    out = []
    for row in rows:
        cols = row.split()
        out.append({"name": cols[0], "type": " ".join(cols[1:-6]), "emb": cols[-5], "sub": cols[-4]})
    return out


def observed_features(path):
    seen = set()
    for f in fonts(path):
        if f["type"] == "Type 3":
            seen.add("type3")
        if f["type"].startswith("CID"):
            seen.add("type0")
        if f["emb"] == "no":
            seen.add("standard14")
        if f["sub"] == "yes" and f["type"] in ("TrueType", "CID TrueType"):
            seen.add("subset-truetype")
        if f["sub"] == "yes" and f["type"] in ("Type 1", "Type 1C"):
            seen.add("subset-type1")
    doc = json.loads(run("qpdf", "--json", "--json-key=pages", "--json-key=qpdf", path))
    objects = doc["qpdf"][1]

    def resolve(value):
        if isinstance(value, str) and value.endswith(" R"):
            obj = objects.get("obj:" + value, {})
            return obj.get("value", obj.get("stream", {}).get("dict"))
        return value

    for obj in objects.values():
        d = obj.get("value") if isinstance(obj, dict) else None
        if isinstance(d, dict) and d.get("/Type") == "/Font" and d.get("/Subtype") == "/Type1":
            if d.get("/BaseFont", "").lstrip("/") in STANDARD14 and "/Widths" not in d:
                seen.add("standard14-no-widths")
        sd = obj.get("stream", {}).get("dict", {}) if isinstance(obj, dict) else {}
        if sd.get("/Subtype") == "/Form":
            seen.add("form-xobject")
    for page in doc["pages"]:
        dictionary = resolve(page["object"])
        if isinstance(resolve(dictionary.get("/Contents")), list):
            seen.add("multi-stream")
        for annot in resolve(dictionary.get("/Annots", [])) or []:
            annot = resolve(annot)
            if isinstance(annot, dict) and annot.get("/Subtype") == "/Link":
                seen.add("links")
    qdf = subprocess.run(["qpdf", "--qdf", "--object-streams=disable", path, "-"],
                         capture_output=True).stdout
    if re.search(rb"\[[^\]]*\)\s*-?[0-9.]+\s*[(<][^\]]*\]\s*TJ", qdf) or \
            re.search(rb"\[[^\]]*>\s*-?[0-9.]+\s*[(<][^\]]*\]\s*TJ", qdf):
        seen.add("kerned-tj")
    return seen


STANDARD14 = {
    "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic", "Helvetica", "Helvetica-Bold",
    "Helvetica-Oblique", "Helvetica-BoldOblique", "Courier", "Courier-Bold", "Courier-Oblique",
    "Courier-BoldOblique", "Symbol", "ZapfDingbats",
}

# Features that tools cannot see: taken as declared.
UNCHECKED = {"ligatures", "rotated", "non-latin", "damaged"}


def check(corpus):
    errors = []
    lines = open(corpus + "/cases.tsv", encoding="utf-8").read().splitlines()
    for line in lines[1:]:
        cols = line.split("\t")
        name, producer, pages, features = cols[:4]
        path = corpus + "/" + name
        info = run("pdfinfo", path)
        m = re.search(r"^Pages:\s+(\d+)", info, re.M)
        if not m or m.group(1) != pages:
            errors.append("%s: pdfinfo says %s pages, the table %s" % (name, m and m.group(1), pages))
            continue
        declared = set(features.split(","))
        for f in declared - KNOWN_FEATURES:
            errors.append("%s: unknown feature %s" % (name, f))
        seen = observed_features(path)
        if re.search(r"^Encrypted:\s+yes", info, re.M):
            seen.add("encrypted")
        for f in (declared - UNCHECKED) ^ (seen & KNOWN_FEATURES):
            if f in declared:
                errors.append("%s: feature %s declared but not found" % (name, f))
            else:
                errors.append("%s: has feature %s, not declared" % (name, f))
        texts = {p: page_text(path, p) for p in range(1, int(pages) + 1)}
        for item in cols[4:]:
            kind, _, rest = item.partition("=")
            needle, _, counts = rest.rpartition("@")
            for pair in counts.split(","):
                page, count = (int(x) for x in pair.split(":"))
                text = texts[page]
                found = " ".join(text.split()).count(needle)
                if found != count:
                    errors.append("%s page %d: %r found %d times, the table says %d"
                                  % (name, page, needle, found, count))
                if kind == "wrapped" and any(needle in l for l in text.splitlines()):
                    errors.append("%s page %d: wrapped text %r lies on one line" % (name, page, needle))
            if kind not in ("search", "wrapped"):
                errors.append("%s: unknown entry %r" % (name, item))
    for e in errors:
        print("check_cases: " + e, file=sys.stderr)
    return not errors


if __name__ == "__main__":
    sys.exit(0 if check(sys.argv[1]) else 1)
