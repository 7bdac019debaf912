"""Checks a package (PDF + variables file) with independent tools: the digest
line, every text variable's tagged text on its page (pdftotext -raw, on one
line), and every link variable's handle, page and full URL (qpdf --json,
handles counted 0, 1, 2, ... over the /Annots entries of page 1, then page 2,
and so on, whatever their subtype).

Usage: python3 check_package.py FILE.dat VARIABLES.dat
       python3 check_package.py --links FILE.pdf   (lists the annotations with their handles)
"""
import hashlib
import json
import re
import subprocess
import sys


def annotations(pdf):
    """(page, subtype, uri) for every annotation dictionary, in handle order."""
    doc = json.loads(subprocess.run(["qpdf", "--json", "--json-key=pages", "--json-key=qpdf", pdf],
                                    capture_output=True, text=True, check=True).stdout)
    objects = doc["qpdf"][1]

    def resolve(value):
        if isinstance(value, str) and value.endswith(" R"):
            obj = objects.get("obj:" + value, {})
            return obj.get("value", obj.get("stream", {}).get("dict"))
        return value

    def text(value):
        value = resolve(value)
        return value[2:] if isinstance(value, str) and value[:2] in ("u:", "b:") else value

    out = []
    for page in doc["pages"]:
        for annot in resolve(resolve(page["object"]).get("/Annots", [])) or []:
            annot = resolve(annot)
            if isinstance(annot, dict):
                action = resolve(annot.get("/A")) or {}
                out.append((page["pageposfrom1"], annot.get("/Subtype"), text(action.get("/URI"))))
    return out


def check(pdf, variables):
    errors = []
    raw = open(variables, "rb").read().split(b"\0")[0].decode("utf-8")
    lines = re.split(r"\r\n|\n|\r", raw)
    digest = hashlib.md5(open(pdf, "rb").read()).hexdigest()
    if lines[0] != digest:
        errors.append("first line %r is not the digest %s" % (lines[0], digest))
    annots = annotations(pdf)
    pages = {}
    for number, line in enumerate(lines[1:], start=2):
        if not line.strip():
            continue
        fields = (line.split("^") + [""] * 7)[:7]
        enabled, tagged, value, item_type, page, handle, variable = fields
        where = "line %d" % number
        if item_type in ("Text", "Text Link"):
            if page not in pages:
                pages[page] = subprocess.run(["pdftotext", "-q", "-raw", "-f", page, "-l", page, pdf, "-"],
                                             capture_output=True, text=True).stdout
            if not any(tagged in l for l in pages[page].splitlines()):
                errors.append("%s: %r is not on page %s" % (where, tagged, page))
        else:
            h = int(handle)
            if h >= len(annots):
                errors.append("%s: no annotation with handle %d" % (where, h))
                continue
            on_page, subtype, uri = annots[h]
            if str(on_page) != page or subtype != "/Link" or uri != tagged:
                errors.append("%s: handle %d is %s %s on page %d, not a link to %s on page %s"
                              % (where, h, subtype, uri, on_page, tagged, page))
            if variable not in tagged:
                errors.append("%s: %r is not part of %s" % (where, variable, tagged))
    for e in errors:
        print("check_package: " + e, file=sys.stderr)
    return not errors


def list_links(pdf):
    for handle, (page, subtype, uri) in enumerate(annotations(pdf)):
        print("%d\tpage %d\t%s\t%s" % (handle, page, subtype, uri or ""))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--links":
        list_links(sys.argv[2])
    elif len(sys.argv) == 3:
        sys.exit(0 if check(sys.argv[1], sys.argv[2]) else 1)
    else:
        sys.exit(__doc__)
