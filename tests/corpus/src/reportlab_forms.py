"""Three pages drawn with ReportLab's canvas: the standard fonts without
embedding (ReportLab writes them without /Widths), a footer form XObject
drawn on every page, links, rotated text, character and word spacing,
horizontal scaling, a word drawn in two separate strings, a soft hyphen
and a no-break space.

Usage: python3 reportlab_forms.py OUTPUT.pdf
"""
import sys

from reportlab.lib.colors import HexColor
from reportlab.lib.pagesizes import A5
from reportlab.pdfgen import canvas

COMPANY = "Juniper Finch Accountants LLP"
WEB = "www.juniperfinch.example.com"
PERSON = "Marcus Ellery"
MAIL = "marcus@juniperfinch.example.com"

WIDTH, HEIGHT = A5


def footer(c):
    c.beginForm("footer")
    c.setFillColor(HexColor("#555555"))
    c.setFont("Helvetica", 8)
    c.drawString(40, 24, COMPANY + " | " + WEB)
    c.setStrokeColor(HexColor("#999999"))
    c.line(40, 36, WIDTH - 40, 36)
    c.endForm()


def link(c, x, y, text, url, font="Helvetica", size=10):
    c.setFont(font, size)
    c.drawString(x, y, text)
    w = c.stringWidth(text, font, size)
    c.linkURL(url, (x, y - 2, x + w, y + size), relative=0, thickness=0)


def page_one(c):
    c.setFont("Helvetica-Bold", 18)
    c.drawString(40, HEIGHT - 60, COMPANY)
    c.setFont("Times-Roman", 11)
    c.drawString(40, HEIGHT - 90, "Annual letter from " + PERSON + ", senior partner.")
    c.drawString(40, HEIGHT - 106, "Tax season starts early; tax season ends late.")
    link(c, 40, HEIGHT - 130, "Book a call: " + WEB + "/booking",
         "https://" + WEB + "/booking")
    link(c, 40, HEIGHT - 146, "Mail: " + MAIL, "mailto:" + MAIL)
    # One word drawn as two strings that touch.
    c.setFont("Courier-Bold", 11)
    c.drawString(40, HEIGHT - 172, "Juni")
    c.drawString(40 + c.stringWidth("Juni", "Courier-Bold", 11), HEIGHT - 172, "per ledgers")
    # Spacing operators: Tc, Tw and Tz in one text object.
    t = c.beginText(40, HEIGHT - 196)
    t.setFont("Helvetica-Oblique", 10)
    t.setCharSpace(1.2)
    t.setWordSpace(3)
    t.textLine("Spaced out for " + PERSON)
    t.setCharSpace(0)
    t.setWordSpace(0)
    t.setHorizScale(80)
    t.textLine("Condensed note for " + PERSON)
    c.drawText(t)
    c.setFont("Symbol", 12)
    c.drawString(40, HEIGHT - 240, "\u03b1 \u03b2 \u03b3 \u0394")
    c.saveState()
    c.translate(150, 90)
    c.rotate(30)
    c.setFont("Helvetica-Bold", 14)
    c.setFillColor(HexColor("#c0392b"))
    c.drawString(0, 0, "Reviewed by " + PERSON)
    c.restoreState()
    c.doForm("footer")


def page_two(c):
    c.setFont("Times-Bold", 14)
    c.drawString(40, HEIGHT - 60, "Fees for 2024")
    c.setFont("Times-Roman", 11)
    c.drawString(40, HEIGHT - 84, "Bookkeeping for " + COMPANY + " clients:")
    c.drawString(40, HEIGHT - 100, "from 120 EUR a month.")
    link(c, 40, HEIGHT - 124, "Price list", "https://" + WEB + "/fees?year=2024")
    c.setFont("ZapfDingbats", 12)
    c.drawString(40, HEIGHT - 150, "\u2713 \u2714")
    c.doForm("footer")


def page_three(c):
    c.setFont("Courier", 10)
    c.drawString(40, HEIGHT - 60, "Reference JF-2024-17, signed " + PERSON)
    # A soft hyphen and a no-break space, as word processors leave them in text.
    c.setFont("Times-Roman", 11)
    c.drawString(40, HEIGHT - 84, "Self\u00adassessment forms for Marcus\u00a0Ellery are due in May.")
    c.doForm("footer")


def main(path):
    c = canvas.Canvas(path, pagesize=A5, invariant=1, pageCompression=0)
    c.setTitle("Annual letter")
    c.setAuthor(PERSON)
    c.setCreator("reportlab_forms.py")
    footer(c)
    for draw in (page_one, page_two, page_three):
        draw(c)
        c.showPage()
    c.save()


if __name__ == "__main__":
    main(sys.argv[1])
