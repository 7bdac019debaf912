#!/usr/bin/env python3
"""Measures how faithfully `velmora rebrand` rewrites the PDFs of the corpus, with poppler's tools only.

For every corpus file it makes a package of the file's tagged texts (the search= texts of cases.tsv) and
runs two rebrands:
  identity  every value equal to its tagged text: the page must stay as it was;
  real      longer, shorter, empty and Latin-1 values.
Both are rendered with pdftoppm at 72 dpi; a pixel differs when one of its channels differs by more than 48.
It reports, per file and page: the share of differing pixels of the identity rebrand; for the real rebrand
the pixels that differ outside the lines holding replaced text, where each new value starts against where
the old text started (pdftotext -bbox-layout; lines turned by 90 degrees are measured along their own
direction, oblique ones are rebuilt from the glyphs of pdftotext -raw -bbox, a value that runs off the page
counts by what the page shows of it), words drawn over other words of their line, the tagged texts left
over; and the fonts each output uses that the original does not (pdffonts).

Usage: measure_fidelity.py VELMORA CORPUS_DIR [--check] [--only FILE...] [--keep DIR]
With --check it exits non-zero when a file misses a threshold it is expected to meet (EXPECTED below); a
file that is not in EXPECTED must meet them all.
"""
import argparse
import copy
import html
import json
import math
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
# LINK_LIMIT of where the text's edge moved); "overprint", no word of the real rebrand is drawn over another
# word of its line where the original had no such overlap.
ALL = ("identity", "outside", "starts", "counts", "fonts", "links", "overprint")
# "WAVE Tidewater" then, at a position of its own further along the line, "Priya Raman": the longer value for
# WAVE pushes "Tidewater"'s value into the one standing there.
PUSHED_OVER = "the rest of a line pushed by a longer value runs over text placed further along it"
EXPECTED = {
    "cairo-links-damaged.pdf": (set(ALL), {}),
    "cairo-type0.pdf": (set(ALL), {}),
    "chromium-letter.pdf": (set(ALL), {}),
    "ghostscript-type3.pdf": (set(ALL), {}),
    "groff-letter.pdf": (set(ALL), {}),
    "latex-cm-ot1.pdf": (set(ALL), {}),
    "latex-hyperref.pdf": (set(ALL), {}),
    "latex-lmodern.pdf": (set(ALL), {}),
    "latex-times.pdf": (set(ALL), {}),
    "latex-type3-base14.pdf": (set(ALL), {}),
    "matplotlib-letter.pdf": (set(ALL), {}),
    "qpdf-encrypted.pdf": (set(ALL), {}),
    "qpdf-multistream.pdf": (set(ALL) - {"overprint"}, {"overprint": PUSHED_OVER}),
    "qpdf-overlay.pdf": (set(ALL), {}),
    "reportlab-forms.pdf": (set(ALL), {}),
    "wkhtmltopdf-letter.pdf": (set(ALL), {}),
    "writer-carlito.pdf": (set(ALL), {}),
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


class Line:
    """A line of pdftotext -bbox-layout, in its reading direction. Its words are (start, end, word) along that
    direction, in points: x for a line read left to right; for a line turned by 90 degrees (its words stacked
    above each other), the negated y when it reads upwards, y when it reads downwards (pdftotext's y grows
    downwards). across is the line's extent the other way: (yMin, yMax), or (xMin, xMax) when turned."""

    def __init__(self, box, words):
        self.y0, self.y1 = box[1], box[3]
        self.turned = False
        if len(words) >= 2:
            first, last = words[0], words[-1]
            dx = (last[0] + last[2] - first[0] - first[2]) / 2
            dy = (last[1] + last[3] - first[1] - first[3]) / 2
            self.turned = abs(dy) > abs(dx)
        self.upwards = self.turned and words[-1][1] < words[0][1]
        if not self.turned:
            self.words = [(x0, x1, w) for x0, _, x1, _, w in words]
            self.across = (box[1], box[3])
        elif self.upwards:
            self.words = [(-y1, -y0, w) for _, y0, _, y1, w in words]
            self.across = (box[0], box[2])
        else:
            self.words = [(y0, y1, w) for _, y0, _, y1, w in words]
            self.across = (box[1], box[3])

    def edge(self, width, height):
        """Where along the line the page ends."""
        if not self.turned:
            return width
        return 0.0 if self.upwards else height

    def page_position(self, along):
        """An along position as the page's x (or y when turned), for the report."""
        return -along if self.upwards else along


class ObliqueLine:
    """A line whose baseline rises or falls by less than 45 degrees. pdftotext -bbox-layout breaks it into
    pieces; pdftotext -raw -bbox gives each of its glyphs as a word of its own, in the order drawn, its box
    from the glyph's origin (xMin) to where the next glyph starts (xMax) and as high as the font's line, so
    that the boxes' middles lie on a line parallel to the baseline. Positions along it are x / cos(angle)
    (points from where the line through the baseline meets x = 0), so that starts compare exactly; its words
    are (start, end, word) along it."""

    turned = False
    upwards = False

    def __init__(self, glyphs):
        first, last = glyphs[0], glyphs[-1]
        self.slope = (self.middle(last) - self.middle(first)) / (last[0] - first[0])
        self.ux = 1 / math.hypot(1, self.slope)
        self.start = (first[0], self.middle(first))
        self.half = max(g[3] - g[1] for g in glyphs) / 2
        self.across = (-self.half, self.half)  # from the line of the boxes' middles
        self.y0 = min(g[1] for g in glyphs)
        self.y1 = max(g[3] for g in glyphs)
        self.words = []
        for index, glyph in enumerate(glyphs):
            gap = glyph[0] - glyphs[index - 1][2] if index else 0
            if self.words and gap < 0.1 * (glyph[3] - glyph[1]):
                self.words[-1] = (self.words[-1][0], glyph[2] / self.ux, self.words[-1][2] + glyph[4])
            else:
                self.words.append((glyph[0] / self.ux, glyph[2] / self.ux, glyph[4]))

    @staticmethod
    def middle(glyph):
        return (glyph[1] + glyph[3]) / 2

    def offset(self, x, y):
        """How far the point lies from the line of the boxes' middles, at right angles to it."""
        return (y - self.start[1] - self.slope * (x - self.start[0])) * self.ux

    def covers(self, x, y, margin):
        """Whether the point lies on the line's band across the page."""
        return abs(self.offset(x, y)) <= self.half + margin

    def edge(self, width, height):
        """Where along the line the page ends: at its right edge, or at its top or bottom when the line
        meets that first."""
        x = width
        if self.slope:
            y_edge = 0.0 if self.slope < 0 else height
            x = min(x, self.start[0] + (y_edge - self.start[1]) / self.slope)
        return x / self.ux

    def page_position(self, along):
        return along * self.ux


def oblique_lines(pdf):
    """{page: [ObliqueLine]} from pdftotext -raw -bbox: runs of three glyphs or more drawn one after the other,
    each starting at or a little after the end of the one before, as high as it, and higher or lower than
    it by a steady slope of at least 3 degrees."""
    out = run("pdftotext", "-q", "-raw", "-bbox", pdf, "-").stdout.decode("utf-8", "replace")
    pages = {}
    number_pattern = r'"([-0-9.]+)"'
    word_pattern = (r'<word xMin=%s yMin=%s xMax=%s yMax=%s[^>]*>(.*?)</word>' % ((number_pattern,) * 4))
    for number, page in enumerate(re.findall(r"<page .*?</page>", out, re.S), start=1):
        words = [(float(x0), float(y0), float(x1), float(y1), html.unescape(w))
                 for x0, y0, x1, y1, w in re.findall(word_pattern, page)]
        lines = []
        run_start = 0
        for index in range(1, len(words) + 1):
            if index < len(words):
                prev, glyph = words[index - 1], words[index]
                height = prev[3] - prev[1]
                step = glyph[0] - prev[0]
                slope = (ObliqueLine.middle(glyph) - ObliqueLine.middle(prev)) / step if step > 0 else 0
                first = words[run_start]
                run_slope = ((ObliqueLine.middle(prev) - ObliqueLine.middle(first)) / (prev[0] - first[0])
                             if index - 1 > run_start and prev[0] > first[0] else slope)
                joins = (len(glyph[4]) == 1 and len(prev[4]) == 1 and abs(glyph[3] - glyph[1] - height) < 0.5 and
                         -0.5 < glyph[0] - prev[2] < height and 0.05 < abs(slope) < 1 and
                         abs(slope - run_slope) < 0.05)
                if joins:
                    continue
            if index - run_start >= 3:
                lines.append(ObliqueLine(words[run_start:index]))
            run_start = index
        pages[number] = lines
    return pages


def same_line(a, b):
    """Whether line b of another rendering lies where line a does: turned alike and over the same baseline area
    (the edges within 3 points, or half the narrower extent shared: a value drawn in a face of other
    proportions has a box of another height on the same baseline). Oblique lines: at the same slope, their
    middles less than half a line apart."""
    if isinstance(a, ObliqueLine) or isinstance(b, ObliqueLine):
        return (isinstance(a, ObliqueLine) and isinstance(b, ObliqueLine) and abs(a.slope - b.slope) < 0.01 and
                abs(a.offset(*b.start)) < min(a.half, b.half))
    if a.turned != b.turned or a.upwards != b.upwards:
        return False
    (a0, a1), (b0, b1) = a.across, b.across
    if abs(a1 - b1) < 3 or abs(a0 - b0) < 3:
        return True
    return min(a1, b1) - max(a0, b0) >= 0.5 * min(a1 - a0, b1 - b0)


def differing_pixels(a, b):
    """{y: [x]} of the pixels that differ, None when the pages differ in size."""
    width, height, pa = a
    w2, h2, pb = b
    if (width, height) != (w2, h2):
        return None
    out = {}
    stride = width * 3
    for y in range(height):
        ra = pa[y * stride:(y + 1) * stride]
        rb = pb[y * stride:(y + 1) * stride]
        if ra == rb:
            continue
        xs = [x // 3 for x in range(0, stride, 3)
              if (abs(ra[x] - rb[x]) > CHANNEL_TOLERANCE or abs(ra[x + 1] - rb[x + 1]) > CHANNEL_TOLERANCE or
                  abs(ra[x + 2] - rb[x + 2]) > CHANNEL_TOLERANCE)]
        if xs:
            out[y] = xs
    return out


def joined_lines(lines):
    """Lines that lie on one baseline (pdftotext breaks a line where text drawn over other text overlaps it)
    as one, their words in order along it; oblique lines stay as they are."""
    straight = [line for line in lines if isinstance(line, Line)]
    if len(straight) < 2:
        return lines
    joined = copy.copy(straight[0])
    joined.words = sorted(word for line in straight for word in line.words)
    joined.across = (min(line.across[0] for line in straight), max(line.across[1] for line in straight))
    return [joined] + [line for line in lines if not isinstance(line, Line)]


def overprinted(lines):
    """Words drawn over other words of their baseline: (word, the word it overlaps) where one starts more than
    a point before the other ends."""
    groups = []
    for line in lines:
        if not isinstance(line, Line):
            continue
        group = next((g for g in groups if same_line(g[0], line)), None)
        if group is None:
            groups.append([line])
        else:
            group.append(line)
    pairs = []
    for group in groups:
        reach = None  # the word that ends furthest along so far
        for word in joined_lines(group)[0].words:
            if reach and word[0] < reach[1] - 1:
                pairs.append((word[2], reach[2]))
            if reach is None or word[1] > reach[1]:
                reach = word
    return pairs


def bbox_lines(pdf):
    """({page: [Line]}, {page: (width, height)}) from pdftotext -bbox-layout."""
    out = run("pdftotext", "-q", "-bbox-layout", pdf, "-").stdout.decode("utf-8", "replace")
    pages = {}
    sizes = {}
    number_pattern = r'"([-0-9.]+)"'
    word_pattern = (r'<word xMin=%s yMin=%s xMax=%s yMax=%s[^>]*>(.*?)</word>' % ((number_pattern,) * 4))
    for number, page in enumerate(re.findall(r"<page .*?</page>", out, re.S), start=1):
        size = dict(re.findall(r'(\w+)="([-0-9.]+)"', page.split(">", 1)[0]))
        sizes[number] = (float(size.get("width", 0)), float(size.get("height", 0)))
        lines = []
        for line in re.findall(r"<line (.*?)</line>", page, re.S):
            box = dict(re.findall(r'(\w+)="([-0-9.]+)"', line.split(">", 1)[0]))
            words = [(float(x0), float(y0), float(x1), float(y1), html.unescape(w))
                     for x0, y0, x1, y1, w in re.findall(word_pattern, line)]
            lines.append(Line([float(box[k]) for k in ("xMin", "yMin", "xMax", "yMax")], words))
        pages[number] = lines
    return pages, sizes


def occurrences(lines, text):
    """(line index, x where it starts, x where it ends) of every occurrence of text in a line, its words joined
    by spaces. A text that starts or ends inside a word is placed in proportion to its characters."""
    return [found[:3] for found in occurrence_edges(lines, text)]


def interleaved_occurrences(line, wanted):
    """(start, end) of wanted on a line where words of other text drawn over it (the rest of an earlier
    value's line pushed into it) lie between its words: its whole words in order, each starting within half a
    line's height after the one before it ends, every word between them starting before that gap ends."""
    wanted_words = wanted.split(" ")
    words = line.words
    height = line.across[1] - line.across[0]
    found = []
    for first in range(len(words)):
        if words[first][2] != wanted_words[0]:
            continue
        last = first
        for next_word in wanted_words[1:]:
            following = [j for j in range(last + 1, len(words)) if words[j][2] == next_word and
                         -0.5 < words[j][0] - words[last][1] < 0.5 * height]
            if not following or any(words[k][0] > words[last][1] + 0.5 * height
                                    for k in range(last + 1, following[0])):
                break
            last = following[0]
        else:
            found.append((words[first][0], words[last][1]))
    return found


def occurrence_edges(lines, text, page_size=None, interleaved=False):
    """As occurrences, each with the rest of the word it starts in (the characters before it, and where that
    word starts) and of the word it ends in (the characters after it, and where that word ends). With the
    page's size, a text that runs off the page counts too: a line that reaches the page's edge and ends with
    the text's first characters (three at least), its end the line's. With interleaved, also its words with
    words of other text drawn over them in between (the same occurrence may then come twice)."""
    found = []
    wanted = " ".join(text.split())
    for index, line in enumerate(lines):
        if interleaved:
            found += [(index, start, end, "", start, "", end) for start, end in interleaved_occurrences(line, wanted)
                      if " " in wanted]
        words = line.words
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
        if page_size and words and words[-1][1] >= line.edge(*page_size) - 1:
            for shown in range(len(wanted) - 1, min(3, len(wanted)) - 1, -1):
                if joined.endswith(wanted[:shown]):
                    at = len(joined) - shown
                    first = word_at(at)
                    before = words[first][2][:at - starts[first]]
                    found.append((index, place(at), words[-1][1], before, words[first][0], "", words[-1][1]))
                    break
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

    before_lines, sizes = bbox_lines(source)
    after_lines, _ = bbox_lines(real)
    for lines, pdf in ((before_lines, source), (after_lines, real)):
        for page, oblique in oblique_lines(pdf).items():
            lines.setdefault(page, []).extend(oblique)
    outside = {}
    starts = []
    for page, image in original.items():
        lines = before_lines.get(page, [])
        replaced = set()
        for text, _ in real_searches:
            for index, _, _ in occurrences(lines, text):
                replaced.add(index)
        differing = differing_pixels(image, real_pages.get(page))
        if differing is None:
            outside[page] = -1
            continue
        # A line's rows (its columns when it is turned, its band when oblique) across the whole page: the
        # rest of a line moves with a value and a longer one runs further along it. Its extent is that of
        # the line before and after: pdftotext's box for a font without usable metrics (a bitmap Type 3
        # font) can be lower than its glyphs, the box of the new text's font taller.
        after = after_lines.get(page, [])
        rows, columns, bands = set(), set(), []
        for index in replaced:
            line = lines[index]
            if isinstance(line, ObliqueLine):
                bands.append(line)
                continue
            extents = [line.across] + [a.across for a in after if isinstance(a, Line) and same_line(line, a)]
            first, last = min(e[0] for e in extents), max(e[1] for e in extents)
            (columns if line.turned else rows).update(range(int(first) - LINE_MARGIN, int(last) + 1 + LINE_MARGIN))
        outside[page] = sum(1 for y, xs in differing.items() if y not in rows for x in xs
                            if x not in columns and not any(b.covers(x + 0.5, y + 0.5, LINE_MARGIN) for b in bands))

        # Where each new value starts, against the old text in the same line (matched by its baseline area).
        # Only the first replaced text of a line: the ones behind it move with the values before them.
        first_on_line = {}
        for text, _ in real_searches:
            for index, x, _ in occurrences(lines, text):
                if index not in first_on_line or x < first_on_line[index][0]:
                    first_on_line[index] = (x, text)
        for text, _ in real_searches:
            value = values[[k for k, t in keys.items() if t == text][0]]
            olds = [(i, x) for i, x, _ in occurrences(lines, text) if first_on_line[i] == (x, text)]
            for index, x_old in olds:
                line = lines[index]
                where = ("y" if line.turned else "x", line.page_position(x_old))
                near = [found[1] for found in occurrence_edges(joined_lines([a for a in after if same_line(line, a)]),
                                                               value, sizes.get(page), interleaved=True)]
                if not near:
                    starts.append((page, text, value, where, None))
                    continue
                x_new = min(near, key=lambda x: abs(x - x_old))
                starts.append((page, text, value, where, x_new - x_old))
    report["outside"] = outside
    report["starts"] = starts
    # Text of a rewritten line drawn over other text: words overlapping on a baseline where the original had
    # fewer such overlaps.
    report["overprint"] = {}
    for page in original:
        was, now = overprinted(before_lines.get(page, [])), overprinted(after_lines.get(page, []))
        if len(now) > len(was):
            report["overprint"][page] = [pair for pair in now if pair not in was]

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
                    line = lines[index]
                    if line.turned or isinstance(line, ObliqueLine) or line.y1 < top or line.y0 > bottom:
                        continue
                    if not (x0 <= old_start + 2 and x1 >= old_end - 2):
                        continue
                    news = [found[1:] for found in occurrence_edges(after, value) if same_line(line, after[found[0]])]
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
    if any(moved is None or abs(moved) > START_LIMIT for _, _, _, _, moved in report["starts"]):
        failed.add("starts")
    if report["left"]:
        failed.add("counts")
    if report["overprint"]:
        failed.add("overprint")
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
    for page, text, value, (axis, old), moved in report["starts"]:
        where = "not found on its line" if moved is None else "%+.2f pt" % moved
        print("  start p%d %r -> %r: old %s %.2f, %s" % (page, text, value, axis, old, where))
    if not report["identity_links"]:
        print("  identity: a link annotation changed")
    for page, text, miss in report["links"]:
        print("  link over p%d %r: %s" % (page, text, "not found" if miss is None else "edges %.2f pt off" % miss))
    for page, pairs in sorted(report["overprint"].items()):
        print("  p%d drawn over other text: %s" % (page, ", ".join("%r over %r" % pair for pair in pairs)))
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
