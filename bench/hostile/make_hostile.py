"""Writes small hostile inputs into a folder: each is a package (file.dat + variables.dat) or a PDF that
costs much more to open, read or rewrite than its size suggests. bench/hostile/run.sh times them."""
import hashlib
import os
import subprocess
import sys
import zlib

out = sys.argv[1]
os.makedirs(out, exist_ok=True)

FONT = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"


def pdf(objects, root=1):
    """A PDF of the given objects (bytes, numbered from 1) with a correct cross-reference table."""
    body = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, obj in enumerate(objects, 1):
        offsets.append(len(body))
        body += b"%d 0 obj\n" % number + obj + b"\nendobj\n"
    xref = len(body)
    body += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        body += b"%010d 00000 n \n" % offset
    body += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, root, xref)
    return bytes(body)


def stream(data, extra=b"", compress=True):
    if compress:
        data = zlib.compress(data, 9)
        extra += b" /Filter /FlateDecode"
    return b"<< /Length %d%s >>\nstream\n" % (len(data), extra) + data + b"\nendstream"


def one_page(content, resources=b"<< /Font << /F1 5 0 R >> >>", more=(), compress=True):
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources %s /Contents 4 0 R >>" % resources,
               stream(content, compress=compress),
               FONT]
    objects += list(more)
    return pdf(objects)


def package(name, data, variables):
    folder = os.path.join(out, name)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "file.dat"), "wb") as f:
        f.write(data)
    lines = [hashlib.md5(data).hexdigest()] + variables
    with open(os.path.join(folder, "variables.dat"), "wb") as f:
        f.write("\r\n".join(lines).encode("latin-1") + b"\r\n")


TEXT = ["1^Hello World^Hello World^Text^1^^NAME"]
HELLO = b"BT /F1 24 Tf 72 700 Td (Hello World) Tj ET\n"

# 100 MB of path operators in one content stream (a few hundred KB compressed).
package("operators-100MB", one_page(HELLO + b"0 0 m 10 10 l S\n" * 6_500_000), TEXT)

# 132 MB of text operators decoded from a small file.
package("text-132MB", one_page(b"BT /F1 9 Tf 10 10 Td (Hello World) Tj ET\n" * 3_200_000), TEXT)

# A Type 0 font whose embedded CMap names the same predefined CMap 2000 times.
cmap = b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n" + b"/UniJIS-UCS2-H usecmap\n" * 2000 + \
       b"1 begincodespacerange <0000> <FFFF> endcodespacerange\nendcmap CMapName currentdict /CMap defineresource pop end end\n"
type0 = [b"<< /Type /Font /Subtype /Type0 /BaseFont /KozMinPr6N-Regular /Encoding 7 0 R /DescendantFonts [8 0 R] >>",
         stream(cmap, b" /Type /CMap /CMapName /Hostile"),
         b"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /KozMinPr6N-Regular /CIDSystemInfo << /Registry (Adobe) "
         b"/Ordering (Japan1) /Supplement 6 >> /DW 1000 >>"]
package("usecmap-2000", one_page(HELLO + b"BT /F2 12 Tf 72 600 Td <00480065006C006C006F> Tj ET\n",
                                 b"<< /Font << /F1 5 0 R /F2 6 0 R >> >>", type0), TEXT)

# 100,000 text variables, each its own key, on one page.
package("variables-100k", one_page(HELLO), TEXT + ["1^Hello World^Hello World^Text^1^^K%d" % i for i in range(1, 100_000)])

# Forms nested 10,000 deep, each drawing the text and the next form.
depth = 10_000
forms = []
for level in range(depth):
    inner = b"/Fm%d Do " % (level + 1) if level + 1 < depth else b""
    content = b"BT /F1 9 Tf 10 10 Td (Hello World) Tj ET " + inner
    forms.append(stream(content, b" /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >>"
                                 b" /XObject << /Fm%d %d 0 R >> >>" % (level + 1, 7 + level), compress=False))
package("forms-10000-deep", one_page(HELLO + b"/Fm0 Do\n", b"<< /Font << /F1 5 0 R >> /XObject << /Fm0 6 0 R >> >>",
                                     forms), TEXT)

# A form that draws itself.
cyclic = stream(b"BT /F1 9 Tf (Hello World) Tj ET /Me Do", b" /Type /XObject /Subtype /Form /BBox [0 0 9 9] "
                b"/Resources << /Font << /F1 5 0 R >> /XObject << /Me 6 0 R >> >>", compress=False)
package("form-cycle", one_page(HELLO + b"/Me Do\n", b"<< /Font << /F1 5 0 R >> /XObject << /Me 6 0 R >> >>", [cyclic]),
        TEXT)

# Operands nested a million arrays deep.
package("arrays-1M-deep", one_page(HELLO + b"[" * 1_000_000 + b"]" * 1_000_000 + b" TJ\n"), TEXT)

# One string of 50 MB shown with Tj.
package("string-50MB", one_page(HELLO + b"BT /F1 1 Tf (" + b"Hello World " * 4_200_000 + b") Tj ET\n"), TEXT)

# A /W array of a million entries for a composite font.
widths = b"[" + b" ".join(b"%d [500]" % i for i in range(1_000_000)) + b"]"
wide = [b"<< /Type /Font /Subtype /Type0 /BaseFont /Wide /Encoding /Identity-H /DescendantFonts [7 0 R] >>",
        b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Wide /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
        b"/Supplement 0 >> /W 8 0 R >>", widths]
package("widths-1M", one_page(HELLO + b"BT /F2 12 Tf 72 600 Td <00480065> Tj ET\n", b"<< /Font << /F1 5 0 R /F2 6 0 R >> >>",
                              wide), TEXT)

# A ToUnicode map of one range over every four-byte code, and 200,000 single mappings.
tounicode = b"begincmap 1 begincodespacerange <00> <FF> endcodespacerange\n1 beginbfrange <00000000> <FFFFFFFF> <0041> endbfrange\n" + \
            b"200000 beginbfchar\n" + b"".join(b"<%04X> <%04X>\n" % (i & 0xFFFF, 0x41 + i % 26) for i in range(200_000)) + \
            b"endbfchar endcmap"
simple = [b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 7 0 R >>", stream(tounicode)]
package("tounicode-huge", one_page(HELLO + b"BT /F2 12 Tf 72 600 Td (Hello) Tj ET\n", b"<< /Font << /F1 5 0 R /F2 6 0 R >> >>",
                                   simple), TEXT)

# 100,000 link annotations on one page.
links = b"[" + b" ".join(b"<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /A << /S /URI /URI (https://a.example/%d) >> >>" % i
                         for i in range(100_000)) + b"]"
objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
           b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R "
           b"/Annots 6 0 R >>", stream(HELLO), FONT, links]
package("links-100k", pdf(objects), TEXT + ["1^https://a.example/99999^a.example^Link^1^99999^a.example"])

# A page tree 5,000 levels deep.
objects = [b"<< /Type /Catalog /Pages 2 0 R >>"]
levels = 5000
for level in range(levels):
    number = 2 + level
    kid = number + 1
    parent = b" /Parent %d 0 R" % (number - 1) if level else b""
    objects.append(b"<< /Type /Pages /Kids [%d 0 R] /Count 1%s >>" % (kid, parent))
page = 2 + levels
objects.append(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 %d 0 R >> >> "
               b"/Contents %d 0 R >>" % (page - 1, page + 2, page + 1))
objects += [stream(HELLO), FONT]
package("page-tree-5000-deep", pdf(objects), TEXT)

# A damaged, encrypted file: 20,000 objects, no cross-reference table left, bytes overwritten here and there.
plain = pdf([b"<< /Type /Catalog /Pages 2 0 R /Extra [%s] >>" % b" ".join(b"%d 0 R" % i for i in range(6, 20_000)),
             b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
             b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
             stream(HELLO), FONT] + [b"(string %d)" % i for i in range(6, 20_000)])
with open(os.path.join(out, "plain.tmp"), "wb") as f:
    f.write(plain)
subprocess.run(["qpdf", "--object-streams=disable", "--encrypt", "", "owner", "256", "--",
                os.path.join(out, "plain.tmp"), os.path.join(out, "encrypted.tmp")], check=True)
data = bytearray(open(os.path.join(out, "encrypted.tmp"), "rb").read())
os.remove(os.path.join(out, "plain.tmp"))
os.remove(os.path.join(out, "encrypted.tmp"))
data = data[:data.rfind(b"xref")]
state = 1
for _ in range(400):
    state = (state * 1103515245 + 12345) & 0x7FFFFFFF
    data[state % len(data)] = state & 0xFF
package("damaged-encrypted", bytes(data), TEXT)

# Page tree kids that are streams with a /Length far past the end and no endstream: each repair scans to
# the end of the file.
kids = 20_000
endless = b"%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n2 0 obj << /Type /Pages /Kids [" + \
          b" ".join(b"%d 0 R" % (3 + i) for i in range(kids)) + b"] /Count %d >> endobj\n" % kids + \
          b"".join(b"%d 0 obj << /Type /Page /Parent 2 0 R /Length 99999999 >> stream\nxx\n" % (3 + i) for i in range(kids)) + \
          b"trailer << /Root 1 0 R >>\n%%EOF\n"
package("endless-repairs", endless, TEXT)

for name in sorted(os.listdir(out)):
    size = os.path.getsize(os.path.join(out, name, "file.dat"))
    print(f"{name:24} {size:>10} bytes")
