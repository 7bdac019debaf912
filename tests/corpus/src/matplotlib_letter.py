"""One A5 page drawn by matplotlib's PDF backend (DejaVu Sans as Type 3 fonts, its default): the letter of
the corpus, each line a text artist of its own, the coloured phrase as artists placed one after the other on
a line, the address with a link annotation and an underline drawn under it as a line artist.

Usage: python3 matplotlib_letter.py OUT.pdf
"""
import sys

import matplotlib

matplotlib.use("agg")  # lays the text out; savefig writes the PDF
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.lines import Line2D  # noqa: E402

WIDTH_IN, HEIGHT_IN = 148 / 25.4, 210 / 25.4
LEFT = 18 / 148


def main(out):
    plt.rcParams["pdf.compression"] = 6
    plt.rcParams["svg.hashsalt"] = "corpus"
    fig = plt.figure(figsize=(WIDTH_IN, HEIGHT_IN), dpi=72)
    renderer = fig.canvas.get_renderer()

    def text_at(x, y, s, **kw):
        t = fig.text(x, y, s, fontsize=kw.pop("fontsize", 10), **kw)
        return t

    def end_of(t):
        box = t.get_window_extent(renderer=renderer)
        return box.x1 / fig.dpi / WIDTH_IN

    y = 1 - 20 / 210
    text_at(LEFT, y, "Northwind Atelier Customer Letter", fontsize=15, fontweight="bold")
    line = 14 / 210 * 0.95 / 1.0
    y -= 1.6 * line
    text_at(LEFT, y, "Dear customer, thank you for choosing Northwind Atelier.")
    y -= line
    # The coloured phrase: three artists on one baseline, each starting where the one before ended.
    first = text_at(LEFT, y, "Look for the ")
    badge = text_at(end_of(first), y, "Limited Edition", color="#d01010")
    text_at(end_of(badge), y, " badge on every order we ship.")
    y -= 1.4 * line
    visit = text_at(LEFT, y, "Visit ")
    address = text_at(end_of(visit), y, "www.northwind.example.com", color="#1030a0",
                      url="https://www.northwind.example.com/tips")
    box = address.get_window_extent(renderer=renderer)
    x0, x1 = box.x0 / fig.dpi / WIDTH_IN, box.x1 / fig.dpi / WIDTH_IN
    under = y - 1.6 / (HEIGHT_IN * 72)
    fig.add_artist(Line2D([x0, x1], [under, under], color="#1030a0", linewidth=0.7))
    text_at(x1, y, " for more tips.")
    y -= 1.4 * line
    text_at(LEFT, y, "Your adviser Clara Whitfield will call you this week.")
    y -= line
    text_at(LEFT, y, "Every Premium Member gets an Exclusive Bonus each month.")
    y -= 1.4 * line
    text_at(LEFT, y, "Meet us at Café Müller in Zürich on Friday.")
    y -= 1.4 * line
    for words in ("Our workshop answers every letter within two days, and the",
                  "team of Northwind Atelier keeps each promise it makes to the",
                  "people who trust it with their homes, their gifts and their",
                  "celebrations all year round."):
        text_at(LEFT, y, words)
        y -= line
    text_at(LEFT, 14 / 210, "Clara Whitfield, Northwind Atelier, 12 Harbour Street", fontsize=7)
    fig.savefig(out, metadata={"Creator": "matplotlib corpus letter", "CreationDate": None})


if __name__ == "__main__":
    main(sys.argv[1])
