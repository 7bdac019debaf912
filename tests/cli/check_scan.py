"""Checks "velmora scan --json --find ..." on one corpus PDF against poppler and the corpus table.

- the output is valid JSON with one entry per page, numbered from 1;
- on each page the records' texts, stripped of white space and NFKC-normalised, equal pdftotext -raw's
  text of the page: as sequences on pages without template records, as multisets of characters on
  pages with them (pdftotext orders a template's text where it is drawn);
- for every search= entry of cases.tsv, the page's "finds" count equals the table's count.

Usage: python3 check_scan.py VELMORA CORPUS_DIR FILE.pdf
"""
import collections
import json
import subprocess
import sys
import unicodedata


def normalised(text):
    return "".join(unicodedata.normalize("NFKC", text).split())


def searches(corpus, name):
    for line in open(corpus + "/cases.tsv", encoding="utf-8").read().splitlines()[1:]:
        cols = line.split("\t")
        if cols[0] != name:
            continue
        out = []
        for item in cols[4:]:
            kind, _, rest = item.partition("=")
            needle, _, counts = rest.rpartition("@")
            if kind == "search":
                out.append((needle, {int(p): int(n) for p, n in (pair.split(":") for pair in counts.split(","))}))
        return int(cols[2]), out
    raise SystemExit("check_scan: %s is not in cases.tsv" % name)


def main(velmora, corpus, name):
    path = corpus + "/" + name
    pages, entries = searches(corpus, name)
    args = [velmora, "scan", "--json"]
    for needle, _ in entries:
        args += ["--find", needle]
    scan = subprocess.run(args + [path], capture_output=True, text=True)
    if scan.returncode != 0:
        raise SystemExit("check_scan: velmora scan failed (%d): %s" % (scan.returncode, scan.stderr))
    document = json.loads(scan.stdout)
    errors = []
    numbers = [p["page"] for p in document["pages"]]
    if numbers != list(range(1, pages + 1)):
        errors.append("pages %r, expected 1..%d" % (numbers, pages))
    for page in document["pages"]:
        number = page["page"]
        ours = normalised("".join(r["text"] for r in page["records"]))
        poppler = normalised(subprocess.run(["pdftotext", "-q", "-raw", "-f", str(number), "-l", str(number), path, "-"],
                                            capture_output=True, text=True).stdout)
        if any(r["content"] != -1 for r in page["records"]):
            if collections.Counter(ours) != collections.Counter(poppler):
                errors.append("page %d: characters differ from pdftotext: ours %r, poppler %r" % (number, ours, poppler))
        elif ours != poppler:
            errors.append("page %d: text differs from pdftotext:\n  ours    %r\n  poppler %r" % (number, ours, poppler))
        finds = {f["text"]: f for f in page.get("finds", [])}
        for needle, counts in entries:
            expected = counts.get(number)
            if expected is None:
                continue
            found = finds.get(needle)
            if found is None or found["count"] != expected or len(found["matches"]) != expected:
                errors.append("page %d: %r found %s times, the table says %d"
                              % (number, needle, found and found["count"], expected))
    for e in errors:
        print("check_scan: %s: %s" % (name, e), file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
