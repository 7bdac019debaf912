"""Lays out the demo package's PDF: a four-page guide a vendor would ship,
with the author's name, company, web address and e-mail in the text, a footer
drawn from one form XObject on every page, and affiliate links.

Usage: python3 demo_guide.py OUTPUT.pdf
"""
import sys

from reportlab.lib import colors
from reportlab.lib.enums import TA_LEFT
from reportlab.lib.pagesizes import A4
from reportlab.lib.styles import ParagraphStyle
from reportlab.lib.units import mm
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.pdfmetrics import registerFontFamily
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.platypus import (BaseDocTemplate, Frame, KeepTogether, NextPageTemplate, PageBreak,
                                PageTemplate, Paragraph, Spacer, Table, TableStyle)

AUTHOR = "Olivia Brandt"
COMPANY = "Brightfield Media"
WEB = "www.brightfield-media.example.com"
MAIL = "olivia@brightfield-media.example.com"
AFFILIATE = "VENDOR123"
MAILPILOT = "https://www.mailpilot.example.com/signup?aff=" + AFFILIATE
HOSTING = "https://www.example-hosting.com/?aff=" + AFFILIATE
TEMPLATES = "https://templates.example.net/shop?ref=" + AFFILIATE

TEAL = colors.HexColor("#0f766e")
INK = colors.HexColor("#1f2933")
GREY = colors.HexColor("#6b7280")
PALE = colors.HexColor("#e6f4f1")

FONTS = "/usr/share/fonts/truetype/liberation2/"
WIDTH, HEIGHT = A4
MARGIN = 22 * mm


def register_fonts():
    for name, file in (("Sans", "LiberationSans-Regular.ttf"), ("Sans-Bold", "LiberationSans-Bold.ttf"),
                       ("Serif", "LiberationSerif-Regular.ttf"),
                       ("Serif-Italic", "LiberationSerif-Italic.ttf")):
        pdfmetrics.registerFont(TTFont(name, FONTS + file))
    # So that <b> and <i> in paragraphs pick the matching faces.
    registerFontFamily("Sans", normal="Sans", bold="Sans-Bold", italic="Sans", boldItalic="Sans-Bold")
    # Bold in the serif text borrows the sans face: one font program less to embed.
    registerFontFamily("Serif", normal="Serif", bold="Sans-Bold", italic="Serif-Italic",
                       boldItalic="Sans-Bold")


def styles():
    body = ParagraphStyle("body", fontName="Serif", fontSize=12.5, leading=18, textColor=INK,
                          alignment=TA_LEFT, spaceAfter=7)
    return {
        "body": body,
        "h1": ParagraphStyle("h1", fontName="Sans-Bold", fontSize=22, leading=27, textColor=TEAL,
                             spaceBefore=6, spaceAfter=14),
        "h2": ParagraphStyle("h2", fontName="Sans-Bold", fontSize=14, leading=18, textColor=INK,
                             spaceBefore=10, spaceAfter=5),
        "bullet": ParagraphStyle("bullet", parent=body, leftIndent=14, bulletIndent=2, spaceAfter=3),
        "tip": ParagraphStyle("tip", parent=body, fontName="Sans", fontSize=11, leading=15,
                              spaceAfter=0),
        "quote": ParagraphStyle("quote", fontName="Times-Italic", fontSize=13, leading=18,
                                textColor=TEAL, leftIndent=18, spaceBefore=6, spaceAfter=10),
        "cover": ParagraphStyle("cover", parent=body, fontSize=13, leading=19),
    }


def link(url, text):
    return '<a href="%s" color="#0f766e"><u>%s</u></a>' % (url, text)


class Guide(BaseDocTemplate):
    """Two page templates: the cover with its colour band, then body pages."""

    def __init__(self, path):
        super().__init__(path, pagesize=A4, leftMargin=MARGIN, rightMargin=MARGIN, topMargin=MARGIN,
                         bottomMargin=MARGIN, title="The Small Business Guide to Email Marketing",
                         author=AUTHOR, subject="Email marketing for small businesses",
                         creator="demo_guide.py", invariant=1, pageCompression=1)
        self.footer_made = False
        cover_frame = Frame(MARGIN, 30 * mm, WIDTH - 2 * MARGIN, HEIGHT - 175 * mm, id="cover",
                            leftPadding=0, rightPadding=0)
        body_frame = Frame(MARGIN, 28 * mm, WIDTH - 2 * MARGIN, HEIGHT - MARGIN - 28 * mm, id="body",
                           leftPadding=0, rightPadding=0)
        self.addPageTemplates([PageTemplate("cover", [cover_frame], onPage=self.cover_page),
                               PageTemplate("body", [body_frame], onPage=self.body_page)])

    def footer(self, canvas):
        # One form for every page: a change to it shows on all of them.
        if not self.footer_made:
            canvas.beginForm("footer")
            canvas.setStrokeColor(colors.HexColor("#cbd5d1"))
            canvas.setLineWidth(0.6)
            canvas.line(MARGIN, 18 * mm, WIDTH - MARGIN, 18 * mm)
            # One string, so that a longer name pushes the address along instead of running into it.
            canvas.setFillColor(GREY)
            canvas.setFont("Sans", 8.5)
            canvas.drawString(MARGIN, 12.5 * mm, COMPANY + " | " + WEB)
            canvas.endForm()
            self.footer_made = True
        canvas.doForm("footer")
        canvas.setFont("Sans", 8.5)
        canvas.setFillColor(GREY)
        canvas.drawRightString(WIDTH - MARGIN, 12.5 * mm, "Page %d" % canvas.getPageNumber())

    def cover_page(self, canvas, doc):
        canvas.saveState()
        canvas.setFillColor(TEAL)
        canvas.rect(0, HEIGHT - 95 * mm, WIDTH, 95 * mm, stroke=0, fill=1)
        canvas.setFillColor(colors.HexColor("#5eead4"))
        canvas.rect(0, HEIGHT - 97 * mm, WIDTH, 2 * mm, stroke=0, fill=1)
        canvas.setFillColor(colors.white)
        canvas.setFont("Sans", 12)
        canvas.drawString(MARGIN, HEIGHT - 30 * mm, "A PRACTICAL HANDBOOK")
        canvas.setFont("Sans-Bold", 30)
        canvas.drawString(MARGIN, HEIGHT - 48 * mm, "The Small Business Guide")
        canvas.drawString(MARGIN, HEIGHT - 61 * mm, "to Email Marketing")
        canvas.setFont("Serif-Italic", 14)
        canvas.drawString(MARGIN, HEIGHT - 77 * mm, "Grow your list, write emails people open, measure what works.")
        canvas.setFillColor(INK)
        canvas.setFont("Serif-Italic", 16)
        canvas.drawString(MARGIN, HEIGHT - 112 * mm, "by " + AUTHOR)
        canvas.setFont("Sans-Bold", 13)
        canvas.setFillColor(TEAL)
        canvas.drawString(MARGIN, HEIGHT - 121 * mm, COMPANY)
        canvas.setFont("Sans", 11)
        canvas.setFillColor(GREY)
        canvas.drawString(MARGIN, HEIGHT - 128 * mm, WEB)
        w = canvas.stringWidth(WEB, "Sans", 11)
        canvas.linkURL("https://" + WEB + "/", (MARGIN, HEIGHT - 129.5 * mm, MARGIN + w, HEIGHT - 124 * mm),
                       relative=0, thickness=0)
        self.footer(canvas)
        canvas.restoreState()

    def body_page(self, canvas, doc):
        canvas.saveState()
        canvas.setFillColor(TEAL)
        canvas.rect(0, HEIGHT - 8 * mm, WIDTH, 8 * mm, stroke=0, fill=1)
        if canvas.getPageNumber() == 3:
            # A reviewer's note: an annotation that is no link, placed before the links of the page.
            canvas.textAnnotation("Checked for the 2024 edition.",
                                  Rect=(WIDTH - MARGIN - 14, HEIGHT - 30 * mm, WIDTH - MARGIN, HEIGHT - 25 * mm),
                                  relative=0)
        self.footer(canvas)
        canvas.restoreState()


def tip_box(text, st):
    table = Table([[Paragraph("<b>Tip.</b> " + text, st["tip"])]], colWidths=[WIDTH - 2 * MARGIN])
    table.setStyle(TableStyle([
        ("BACKGROUND", (0, 0), (-1, -1), PALE),
        ("LINEBEFORE", (0, 0), (0, -1), 3, TEAL),
        ("LEFTPADDING", (0, 0), (-1, -1), 10),
        ("RIGHTPADDING", (0, 0), (-1, -1), 10),
        ("TOPPADDING", (0, 0), (-1, -1), 7),
        ("BOTTOMPADDING", (0, 0), (-1, -1), 8),
    ]))
    return KeepTogether([Spacer(1, 4), table, Spacer(1, 10)])


def story(st):
    s = []
    p = lambda text, style="body": s.append(Paragraph(text, st[style]))
    bullet = lambda text: s.append(Paragraph(text, st["bullet"], bulletText="\u2022"))

    # Page 1: the cover (title drawn by the page template).
    p("Email is still the cheapest way for a small business to stay in touch with its customers. "
      "This short guide shows the steps that work for shops, studios and local services, without "
      "a marketing department and without a big budget.", "cover")
    p("Inside you will find:", "cover")
    bullet("how to build a list of people who want to hear from you;")
    bullet("how to write emails that get opened and read;")
    bullet("which numbers to watch, and what to change when they drop.")
    s.append(Spacer(1, 8))
    p("Every chapter ends with a tip you can use the same afternoon.", "cover")
    s.append(NextPageTemplate("body"))
    s.append(PageBreak())

    # Page 2
    p("1. Build your list", "h1")
    p("A list is only worth something when the people on it asked to be there. Put a short sign-up "
      "form on every page of your website, at the till and on your invoices, and say plainly what "
      "subscribers will get and how often.")
    p("Where to put the form", "h2")
    bullet("on your home page, above the fold;")
    bullet("at the end of every blog post;")
    bullet("on the receipt page after an order.")
    p("For the forms themselves we use %s: its free plan covers the first 500 "
      "subscribers, and it checks every new address for you." % link(MAILPILOT, "MailPilot"))
    p("Your sign-up page needs a fast, reliable home. The plans at %s cost less than a coffee a "
      "month and include a free domain for the first year." % link(HOSTING, "Example Hosting"))
    s.append(Paragraph("\u201cAsk for an email address only when you can say what it is for.\u201d",
                       st["quote"]))
    p("When " + AUTHOR + " started her first newsletter, she gave away a one-page checklist to every "
      "new subscriber. The list grew five times faster than with a plain form.")
    p("Keep the list clean", "h2")
    p("Remove addresses that bounce, and send a short reminder to people who have not opened an "
      "email for six months. A smaller list of readers beats a long list of strangers.")
    s.append(tip_box("Offer one small, useful thing in return for the address: a checklist, a discount "
                     "code, a short video.", st))
    s.append(PageBreak())

    # Page 3
    p("2. Write emails people open", "h1")
    p("The subject line decides whether an email is read. Keep it under fifty characters, make it "
      "specific, and test two versions on a small part of your list before you send to everyone.")
    p("A simple structure", "h2")
    bullet("one message per email, stated in the first line;")
    bullet("one button, with a verb on it;")
    bullet("a signature with a real name and a way to reply.")
    p("You do not need a designer. The ready-made layouts at %s work in every mail program and on "
      "phones, and you can change colours and logo in minutes." % link(TEMPLATES, "Template Shop"))
    p("Send from your own domain, not from a free mailbox: it looks professional and keeps your "
      "emails out of the spam folder. %s sets up the records for you." % link(HOSTING, "Example Hosting"))
    p("When to send", "h2")
    p("Pick a day and keep to it: readers come to expect your email. For most shops a short note "
      "every two weeks is enough; send more only when you have more to say.")
    s.append(tip_box("Write the way you speak. Read the email aloud before you send it; cut every "
                     "sentence you stumble over.", st))
    s.append(PageBreak())

    # Page 4
    p("3. Measure and improve", "h1")
    p("Three numbers tell you almost everything: the open rate, the click rate and the number of "
      "people who unsubscribe. Write them down after every send and compare month by month.")
    bullet("<b>Open rate</b> falls: work on the subject line and the sender name.")
    bullet("<b>Click rate</b> falls: make the button clearer and the email shorter.")
    bullet("<b>Unsubscribes</b> rise: you are sending too often, or the wrong things.")
    s.append(tip_box("Change one thing at a time, or you will not know what made the difference.", st))
    p("About the author", "h2")
    p(AUTHOR + " has helped more than two hundred small businesses with their newsletters.")
    p("Her agency " + COMPANY + " builds email campaigns for shops, cafes and local services.")
    p("Questions and feedback are welcome at %s." % link("mailto:" + MAIL, MAIL))
    p("More guides and free templates: %s" % link("https://" + WEB + "/contact", WEB))
    return s


def main(path):
    register_fonts()
    Guide(path).build(story(styles()))


if __name__ == "__main__":
    main(sys.argv[1])
