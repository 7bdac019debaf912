#!/usr/bin/env python3
"""Measures how faithfully `velmora rebrand` rewrites the PDFs of the corpus, with poppler's tools only.

For every corpus file it makes a package of the file's tagged texts (the search= texts of cases.tsv) and
runs two rebrands:
  identity  every value equal to its tagged text: the page must stay as it was;
  real      longer, shorter, empty and Latin-1 values.
Both are rendered with pdftoppm at 72 dpi; a pixel differs when one of its channels differs by more than 48.
It reports, per file and page: the share of differing pixels of the identity rebrand; for the real rebrand
the pixels that differ outside the lines holding replaced text, where each new value starts against where
the old text started (pdftotext -bbox-layout), the tagged texts left over; and the fonts each output uses
that the original does not (pdffonts).

Usage: measure_fidelity.py VELMORA CORPUS_DIR [--check] [--only FILE...] [--keep DIR]
With --check it exits non-zero when a file misses a threshold it is expected to meet (EXPECTED below); a
file that is not in EXPECTED must meet them all.
"""
import argparse
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

CHANNEL_TOLERANCE = 48
IDENTITY_LIMIT = 0.001  # share of a page's pixels
START_LIMIT = 0.5  # points
LINK_LIMIT = 1.0  # points a link's edge may lie off where the text's edge moved it
LINE_MARGIN = 2  # pixels above and below a line's box that still belong to it (underlines, accents)

# Values for the real rebrand, in turn: longer, shorter, Latin-1, one word (an empty custom value means the
# default value, so the run cannot be given one).
REAL_VALUES = ["Rare Collector Print Series", "Jo Li", "Østergaard & Søn Ateliér", "Zoë"]

# Per file: the checks it passes (a failure fails the run), and the checks still waiting, with what they wait
# on; a waiting check is measured and printed but fails nothing. Checks: "identity", every page of the
# identity rebrand within IDENTITY_LIMIT; "outside", no pixel of the real rebrand differs outside the lines
# holding replaced text; "starts", every new value starts within START_LIMIT of the old text (the first
# replaced text of its line); "counts", every tagged text that pdftotext shows is replaced; "fonts", the
# identity rebrand uses the document's fonts only; "links", the identity rebrand leaves every link
# annotation as it was and in the real one a link over a replaced text follows it (each edge within
# LINK_LIMIT of where the text's edge moved).
ALL = ("identity", "outside", "starts", "counts", "fonts", "links")
ROTATED = "the measurement: lines of rotated text"
OPEN = "a cause not found yet"
# A tagged text that crosses a colour change ("Look for the Limited Edition badge" around the red words) is
# found once the words inside it were rewritten in their place, and its value is drawn in one colour, that of
# the record it begins in.
COLOUR_SPAN = "a value is drawn in the colour of the record its tagged text begins in"
EXPECTED = {
    "cairo-links-damaged.pdf": (set(ALL), {}),
    "cairo-type0.pdf": ({"counts", "fonts", "identity", "links"}, {"outside": ROTATED, "starts": ROTATED}),
    "chromium-letter.pdf": (set(ALL) - {"identity"}, {"identity": COLOUR_SPAN}),
    "ghostscript-type3.pdf": ({"counts", "fonts", "identity", "links"}, {"outside": ROTATED, "starts": ROTATED}),
    "groff-letter.pdf": (set(ALL), {}),
    "latex-cm-ot1.pdf": (set(ALL), {}),
    "latex-hyperref.pdf": ({"counts", "fonts", "identity", "links"}, {"outside": ROTATED, "starts": OPEN}),
    "latex-lmodern.pdf": (set(ALL) - {"identity"}, {"identity": COLOUR_SPAN}),
    "latex-times.pdf": (set(ALL), {}),
    "latex-type3-base14.pdf": ({"counts", "fonts", "identity", "starts", "links"}, {"outside": OPEN}),
    "matplotlib-letter.pdf": (set(ALL) - {"identity"}, {"identity": COLOUR_SPAN}),
    "qpdf-encrypted.pdf": (set(ALL) - {"outside"}, {"outside": ROTATED}),
    "qpdf-multistream.pdf": ({"counts", "fonts", "identity", "outside", "links"}, {"starts": OPEN}),
    "qpdf-overlay.pdf": ({"counts", "fonts", "identity", "links"}, {"outside": ROTATED, "starts": ROTATED}),
    "reportlab-forms.pdf": (set(ALL) - {"outside"}, {"outside": ROTATED}),
    "wkhtmltopdf-letter.pdf": (set(ALL), {}),
    "writer-carlito.pdf": (set(ALL) - {"identity"}, {"identity": COLOUR_SPAN}),
    "writer-footer.pdf": (set(ALL), {}),
    "writer-unicode.pdf": (set(ALL), {}),
}


def run(*args, **kw):
    return subprocess.run(args, check=True, capture_output=True, **kw)


def read_cases(corpus):
    """{file: [(text, {page: count})]} from cases.tsv's search= entries."""
    cases = {}
    lines = open(os.path.join(corpus, "cases.tsv"), encoding="utf-8").read().splitlines()
    for line in lines[1:]:
        cols = line.split("\t")
        searches = []
        for col in cols[4:]:
            if not col.startswith("search="):
                continue
            text, counts = col[len("search="):].rsplit("@", 1)
            pages = {int(p): int(n) for p, n in (item.split(":") for item in counts.split(","))}
            searches.append((text, pages))
        cases[cols[0]] = searches
    return cases


def independent(searches):
    """The texts that hold no other tagged text: rebranding one leaves the others to be found."""
    texts = [t for t, _ in searches]
    return [(t, pages) for t, pages in searches if not any(o != t and o in t for o in texts)]


def read_ppm(path):
    data = open(path, "rb").read()
    # P6 <w> <h> <max>\n<bytes>
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    width, height = int(header.group(1)), int(header.group(2))
    return width, height, data[header.end():]


def render(pdf, folder, stem):
    run("pdftoppm", "-r", "72", pdf, os.path.join(folder, stem))
    pages = {}
    for name in os.listdir(folder):
        m = re.match(re.escape(stem) + r"-0*(\d+)\.ppm$", name)
        if m:
            pages[int(m.group(1))] = read_ppm(os.path.join(folder, name))
    return pages


def differing_rows(a, b):
    """Per row of the page, the number of pixels that differ."""
    width, height, pa = a
    w2, h2, pb = b
    if (width, height) != (w2, h2):
        return None
    rows = []
    stride = width * 3
    for y in range(height):
        ra = pa[y * stride:(y + 1) * stride]
        rb = pb[y * stride:(y + 1) * stride]
        if ra == rb:
            rows.append(0)
            continue
        n = 0
        for x in range(0, stride, 3):
            if (abs(ra[x] - rb[x]) > CHANNEL_TOLERANCE or abs(ra[x + 1] - rb[x + 1]) > CHANNEL_TOLERANCE or
                    abs(ra[x + 2] - rb[x + 2]) > CHANNEL_TOLERANCE):
                n += 1
        rows.append(n)
    return rows


def bbox_lines(pdf):
    """{page: [(yMin, yMax, [(xMin, xMax, word)])]} from pdftotext -bbox-layout."""
    out = run("pdftotext", "-q", "-bbox-layout", pdf, "-").stdout.decode("utf-8", "replace")
    pages = {}
    for number, page in enumerate(re.findall(r"<page .*?</page>", out, re.S), start=1):
        lines = []
        for line in re.findall(r"<line (.*?)</line>", page, re.S):
            box = dict(re.findall(r'(\w+)="([-0-9.]+)"', line.split(">", 1)[0]))
            words = [(float(x0), float(x1), html.unescape(w)) for x0, x1, w in
                     re.findall(r'<word xMin="([-0-9.]+)" yMin="[-0-9.]+" xMax="([-0-9.]+)"[^>]*>(.*?)</word>',
                                line)]
            lines.append((float(box["yMin"]), float(box["yMax"]), words))
        pages[number] = lines
    return pages


def occurrences(lines, text):
    """(line index, x where it starts, x where it ends) of every occurrence of text in a line, its words joined
    by spaces. A text that starts or ends inside a word is placed in proportion to its characters."""
    return [found[:3] for found in occurrence_edges(lines, text)]


def occurrence_edges(lines, text):
    """As occurrences, each with the rest of the word it starts in (the characters before it, and where that
    word starts) and of the word it ends in (the characters after it, and where that word ends)."""
    found = []
    wanted = " ".join(text.split())
    for index, (_, _, words) in enumerate(lines):
        joined = ""
        starts = []
        for x0, x1, word in words:
            if joined:
                joined += " "
            starts.append(len(joined))
            joined += word

        def word_at(offset):
            return max(i for i, start in enumerate(starts) if start <= offset)

        def place(offset):  # x of the character at offset (or of the end of the line)
            w = word_at(offset)
            x0, x1, word = words[w]
            return x0 + (x1 - x0) * min(offset - starts[w], len(word)) / max(len(word), 1)

        at = joined.find(wanted)
        while at >= 0:
            end = at + len(wanted)
            first, last = word_at(at), word_at(end - 1)
            before = words[first][2][:at - starts[first]]
            after = words[last][2][end - starts[last]:]
            found.append((index, place(at), place(end), before, words[first][0], after, words[last][1]))
            at = joined.find(wanted, end)
    return found


def link_rects(pdf):
    """{page: [[x0, y0, x1, y1]]} of the link annotations, in page order."""
    # qpdf exits with 3 when it had to repair the file: its JSON is complete.
    result = subprocess.run(["qpdf", "--json", "--json-key=pages", "--json-key=qpdf", pdf], capture_output=True)
    if result.returncode not in (0, 3):
        raise RuntimeError("qpdf cannot read " + pdf)
    doc = json.loads(result.stdout)
    objects = doc["qpdf"][1]

    def resolve(value):
        if isinstance(value, str) and value.endswith(" R"):
            entry = objects.get("obj:" + value, {})
            return entry.get("value", entry.get("stream", {}).get("dict"))
        return value

    out = {}
    for number, page in enumerate(doc["pages"], start=1):
        dictionary = resolve(page["object"]) or {}
        for annot in resolve(dictionary.get("/Annots", [])) or []:
            annot = resolve(annot)
            if isinstance(annot, dict) and annot.get("/Subtype") == "/Link":
                r = [float(resolve(v)) for v in resolve(annot.get("/Rect"))]
                out.setdefault(number, []).append([min(r[0], r[2]), min(r[1], r[3]), max(r[0], r[2]),
                                                   max(r[1], r[3])])
    return out


def fonts(pdf):
    names = set()
    for row in run("pdffonts", pdf).stdout.decode().splitlines()[2:]:
        if row.strip():
            names.add(re.sub(r"^[A-Z]{6}\+", "", row.split()[0]))
    return names


def page_text(pdf):
    text = run("pdftotext", "-q", "-raw", pdf, "-").stdout.decode("utf-8", "replace")
    return [re.sub(r"\s+", " ", page.replace("\u00a0", " ")) for page in text.split("\f")]


def rebrand(velmora, package, output, values):
    args = [velmora, "rebrand", "--package", package, "--output", output]
    for key, value in values.items():
        args += ["--set", "%s=%s" % (key, value)]
    result = subprocess.run(args, capture_output=True)
    if result.returncode != 0:
        raise RuntimeError("rebrand failed: " + result.stdout.decode() + result.stderr.decode())


def measure(velmora, corpus, name, searches, work):
    source = os.path.join(corpus, name)
    report = {"file": name}
    package = os.path.join(work, "package")
    args = [velmora, "package", source, "--output-dir", package]
    keys = {}
    for number, (text, _) in enumerate(searches):
        keys["v%d" % number] = text
        args += ["--text", "%s=v%d" % (text, number)]
    run(*args)
    original = render(source, work, "orig")
    original_fonts = fonts(source)

    identity = os.path.join(work, "identity.pdf")
    rebrand(velmora, package, identity, {})
    identity_pages = render(identity, work, "identity")
    shares = {}
    for page, image in original.items():
        rows = differing_rows(image, identity_pages.get(page))
        shares[page] = 1.0 if rows is None else sum(rows) / (image[0] * image[1])
    report["identity"] = shares
    report["identity_fonts"] = sorted(fonts(identity) - original_fonts)
    report["identity_links"] = link_rects(identity) == link_rects(source)

    # The real rebrand: only texts that do not overlap others, each with a value of its own.
    real_searches = independent(searches)
    values = {}
    for number, (text, _) in enumerate(real_searches):
        key = [k for k, t in keys.items() if t == text][0]
        values[key] = REAL_VALUES[number % len(REAL_VALUES)]
    real = os.path.join(work, "real.pdf")
    rebrand(velmora, package, real, values)
    real_pages = render(real, work, "real")
    report["real_fonts"] = sorted(fonts(real) - original_fonts)

    before_lines = bbox_lines(source)
    after_lines = bbox_lines(real)
    outside = {}
    starts = []
    for page, image in original.items():
        lines = before_lines.get(page, [])
        replaced = set()
        for text, _ in real_searches:
            for index, _, _ in occurrences(lines, text):
                replaced.add(index)
        rows = differing_rows(image, real_pages.get(page))
        if rows is None:
            outside[page] = -1
            continue
        inside = [False] * len(rows)
        for index in replaced:
            y0, y1 = lines[index][0], lines[index][1]
            for y in range(max(0, int(y0) - LINE_MARGIN), min(len(rows), int(y1) + 1 + LINE_MARGIN)):
                inside[y] = True
        outside[page] = sum(n for n, covered in zip(rows, inside) if not covered)

        # Where each new value starts, against the old text in the same line (matched by its baseline area).
        # Only the first replaced text of a line: the ones behind it move with the values before them.
        after = after_lines.get(page, [])
        first_on_line = {}
        for text, _ in real_searches:
            for index, x, _ in occurrences(lines, text):
                if index not in first_on_line or x < first_on_line[index][0]:
                    first_on_line[index] = (x, text)
        for text, _ in real_searches:
            value = values[[k for k, t in keys.items() if t == text][0]]
            olds = [(i, x) for i, x, _ in occurrences(lines, text) if first_on_line[i] == (x, text)]
            news = [(i, x) for i, x, _ in occurrences(after, value)]
            for index, x_old in olds:
                y0, y1 = lines[index][0], lines[index][1]
                near = [(x, i) for i, x in news if abs(after[i][1] - y1) < 3 or abs(after[i][0] - y0) < 3]
                if not near:
                    starts.append((page, text, value, x_old, None))
                    continue
                x_new = min(near, key=lambda c: abs(c[0] - x_old))[0]
                starts.append((page, text, value, x_old, x_new))
    report["outside"] = outside
    report["starts"] = starts

    # Link annotations over a replaced text follow it: each edge moves as the text's edge moved.
    links_before = link_rects(source)
    links_after = link_rects(real)
    moved_links = []
    for page, rects in links_before.items():
        lines = before_lines.get(page, [])
        after = after_lines.get(page, [])
        height = original[page][1] if page in original else 0
        for number, rect in enumerate(rects):
            x0, y0, x1, y1 = rect
            top, bottom = height - y1, height - y0  # pdftotext counts from the top
            for text, _ in real_searches:
                value = values[[k for k, t in keys.items() if t == text][0]]
                for index, old_start, old_end, before, word_x0, after_text, word_x1 in occurrence_edges(lines, text):
                    line_top, line_bottom = lines[index][0], lines[index][1]
                    if line_bottom < top or line_top > bottom:
                        continue
                    if not (x0 <= old_start + 2 and x1 >= old_end - 2):
                        continue
                    news = [found[1:] for found in occurrence_edges(after, value)
                            if abs(after[found[0]][1] - line_bottom) < 3 or abs(after[found[0]][0] - line_top) < 3]
                    if not news or number >= len(links_after.get(page, [])):
                        moved_links.append((page, text, None))
                        continue
                    new_start, new_end, new_before, new_x0, new_after, new_x1 = min(
                        news, key=lambda c: abs(c[0] - old_start))
                    # Inside a word, the same characters before (after) the text move as the word's edge does.
                    start_moved = new_x0 - word_x0 if before and before == new_before else new_start - old_start
                    end_moved = new_x1 - word_x1 if after_text and after_text == new_after else new_end - old_end
                    want = (x0 + start_moved, x1 + end_moved)
                    got = links_after[page][number]
                    moved_links.append((page, text, max(abs(got[0] - want[0]), abs(got[2] - want[1]))))
    report["links"] = moved_links

    # Every occurrence that pdftotext shows was replaced: none of the old texts is left on its pages.
    before_text = page_text(source)
    after_text = page_text(real)
    left = []
    for text, pages in real_searches:
        value = values[[k for k, t in keys.items() if t == text][0]]
        if text in value:
            continue
        for page, count in pages.items():
            if count and page <= len(after_text) and after_text[page - 1].count(text) > 0:
                left.append((page, text, after_text[page - 1].count(text), count))
            elif count and page <= len(before_text) and before_text[page - 1].count(text) != count:
                left.append((page, text, -1, count))
    report["left"] = left
    return report


def verdicts(report):
    failed = set()
    if any(share > IDENTITY_LIMIT for share in report["identity"].values()):
        failed.add("identity")
    if any(n != 0 for n in report["outside"].values()):
        failed.add("outside")
    if any(x_new is None or abs(x_new - x_old) > START_LIMIT for _, _, _, x_old, x_new in report["starts"]):
        failed.add("starts")
    if report["left"]:
        failed.add("counts")
    if report["identity_fonts"]:
        failed.add("fonts")
    if not report["identity_links"] or any(miss is None or miss > LINK_LIMIT for _, _, miss in report["links"]):
        failed.add("links")
    return failed


def print_report(report, failed, expected):
    name = report["file"]
    ident = " ".join("p%d %.3f%%" % (p, 100 * s) for p, s in sorted(report["identity"].items()))
    outside = " ".join("p%d %d" % (p, n) for p, n in sorted(report["outside"].items()))
    print("== %s" % name)
    print("  identity: %s; fonts added: %s" % (ident, ", ".join(report["identity_fonts"]) or "none"))
    print("  real: pixels outside replaced lines: %s; fonts added: %s" %
          (outside, ", ".join(report["real_fonts"]) or "none"))
    for page, text, value, x_old, x_new in report["starts"]:
        where = "not found on its line" if x_new is None else "%+.2f pt" % (x_new - x_old)
        print("  start p%d %r -> %r: old x %.2f, %s" % (page, text, value, x_old, where))
    if not report["identity_links"]:
        print("  identity: a link annotation changed")
    for page, text, miss in report["links"]:
        print("  link over p%d %r: %s" % (page, text, "not found" if miss is None else "edges %.2f pt off" % miss))
    for page, text, now, was in report["left"]:
        print("  p%d %r: %s of %d still on the page" % (page, text, now if now >= 0 else "?", was))
    status = []
    passes, waiting = expected
    for check in ALL:
        mark = "FAIL" if check in failed else "ok"
        note = "" if check in passes else " (waits on %s)" % waiting.get(check, "nothing named")
        status.append("%s %s%s" % (check, mark, note))
    print("  checks: " + ", ".join(status))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("velmora")
    parser.add_argument("corpus")
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--only", nargs="*")
    parser.add_argument("--keep")
    options = parser.parse_args()
    cases = read_cases(options.corpus)
    names = options.only or sorted(cases)
    unexpected = []
    for name in names:
        work = tempfile.mkdtemp(prefix="fidelity-")
        try:
            try:
                report = measure(options.velmora, options.corpus, name, cases[name], work)
            except (subprocess.CalledProcessError, RuntimeError) as error:
                output = getattr(error, "stdout", b"") or b""
                print("== %s\n  could not be measured: %s %s" % (name, error, output.decode().strip()))
                unexpected.append("%s: not measured" % name)
                continue
            failed = verdicts(report)
            expected = EXPECTED.get(name, (set(ALL), {}))
            print_report(report, failed, expected)
            unexpected += ["%s: %s" % (name, check) for check in sorted(failed & expected[0])]
        finally:
            if options.keep:
                target = os.path.join(options.keep, name)
                shutil.rmtree(target, ignore_errors=True)
                shutil.copytree(work, target)
            shutil.rmtree(work, ignore_errors=True)
    if options.check and unexpected:
        print("Thresholds missed:\n  " + "\n  ".join(unexpected))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
