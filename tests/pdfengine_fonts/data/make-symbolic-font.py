#!/usr/bin/python3
# Makes symbolic-subset.ttf: a few glyphs of DejaVu Sans (fonts-dejavu-core) whose only character map is a
# Microsoft symbol (3,0) subtable at 0xF000 + code and that has no glyph names, as office suites embed
# symbol fonts. Needs python3-fonttools; the output is committed.
import os
from fontTools import subset
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._c_m_a_p import cmap_format_4

source = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
options = subset.Options()
options.glyph_names = False
options.notdef_outline = True
options.layout_features = []
font = TTFont(source)
subsetter = subset.Subsetter(options)
subsetter.populate(text="ABC W")
subsetter.subset(font)
mapping = {0xF000 + ord(c): font.getBestCmap()[ord(c)] for c in "ABC W"}
table = cmap_format_4(4)
table.platformID, table.platEncID, table.language = 3, 0, 0
table.cmap = mapping
font["cmap"].tables = [table]
font["post"].formatType = 3.0
font.save(os.path.join(os.path.dirname(os.path.abspath(__file__)), "symbolic-subset.ttf"))
