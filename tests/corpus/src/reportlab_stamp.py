"""A one-page stamp that qpdf lays over every page of another document
(qpdf turns the stamp page into a form XObject and appends a content stream
that draws it, so the pages end up with arrays of content streams).

Usage: python3 reportlab_stamp.py OUTPUT.pdf
"""
import sys

from reportlab.lib.colors import Color
from reportlab.pdfgen import canvas


def main(path):
    c = canvas.Canvas(path, pagesize=(420, 595), invariant=1)
    c.setFillColor(Color(0.1, 0.5, 0.2, alpha=1))
    c.setFont("Helvetica-Bold", 16)
    c.drawString(300, 572, "PAID")
    c.setFont("Helvetica", 8)
    c.drawString(300, 562, "Checked by Amelia Hart")
    c.showPage()
    c.save()


if __name__ == "__main__":
    main(sys.argv[1])
