// Type 0 fonts (Identity-H) for the system fonts written text uses, subset when the document is written.
#include "pdfengine/writing/font_embedding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_String.hh>
#include <set>
#include <stdexcept>

#include "pdfengine/fonts/fonts.h"
#include "pdfengine/writing/font_subset.h"
#include "pdfengine/writing/written_font_decoder.h"

namespace pdfengine {

namespace {

// Font descriptor flags.
constexpr int kFixedPitch = 1 << 0;
constexpr int kSerif = 1 << 1;
constexpr int kSymbolic = 1 << 2;  // the glyphs reach beyond the standard Latin set
constexpr int kItalic = 1 << 6;

// The objects FontOf creates for one face and Write fills in again at the end. Pages can refer to
// type0 from the first use on, long before the set of glyphs, and with it the subset name, widths
// and program, is known.
struct UsedFont {
    QPDFObjectHandle type0;
    QPDFObjectHandle cidFont;
    QPDFObjectHandle descriptor;
    QPDFObjectHandle toUnicode;
    std::shared_ptr<WrittenCodes> codes;  // shared with the decoders of the text written so far
};

std::string Compressed(const std::string& data) {
    std::string compressed;
    Pl_String sink("compressed font data", nullptr, compressed);
    Pl_Flate flate("font data compression", &sink, Pl_Flate::a_deflate);
    flate.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    // Flushes what the deflater still buffers; without it the returned string would be cut short.
    flate.finish();
    return compressed;
}

// Takes plain data and deflates it here, so the dictionary names the matching filter. The stream
// object itself stays the same, which keeps the reference from the Type 0 font to its /ToUnicode
// stream valid when Write fills it.
void StoreCompressed(QPDFObjectHandle stream, const std::string& data) {
    stream.replaceStreamData(Compressed(data), QPDFObjectHandle::newName("/FlateDecode"),
                             QPDFObjectHandle::newNull());
}

// At most three decimals with trailing zeros trimmed: 277.8320 is written as 277.832, 500.0 as
// 500.
QPDFObjectHandle Real(double value) {
    return QPDFObjectHandle::newReal(value, 3, true);
}

// Six capital letters that depend on the font and on the glyphs kept (FNV-1a), so that different subsets
// of one font get different names.
std::string SubsetTag(const std::string& postscriptName, const std::set<uint32_t>& glyphs) {
    uint64_t hash = 0xcbf29ce484222325ull;
    auto mix = [&hash](uint64_t byte) { hash = (hash ^ byte) * 0x100000001b3ull; };
    for (const char c : postscriptName) mix(static_cast<unsigned char>(c));
    // A set iterates in ascending order, so the same glyphs give the same tag in whatever order
    // they were written.
    for (const uint32_t glyph : glyphs) {
        for (int shift = 0; shift < 32; shift += 8) mix((glyph >> shift) & 0xFF);
    }
    std::string tag;
    // Base 26 digits of the hash, lowest first: a hash of 27 would give B (27 % 26 = 1), B (27 /
    // 26 = 1), then four times A.
    for (int i = 0; i < 6; ++i, hash /= 26) tag.push_back(char('A' + hash % 26));
    return tag;
}

// The mask keeps the low 16 bits, so the result has exactly four digits and fits the buffer: 0x41
// gives 0041.
std::string Hex4(uint32_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", unsigned(value & 0xFFFF));
    return text;
}

// Maps each code to its text as UTF-16 units in hex. One code may stand for several units: code
// 0x0123 for the letters fi becomes <0123> <00660069>, and a surrogate pair is written as its two
// units.
std::string ToUnicodeCMap(const std::map<uint32_t, std::u16string>& textOf) {
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // Collected before writing because each block states its count first, and codes without text
    // must not be counted. The pointers stay good because textOf is not changed meanwhile.
    std::vector<std::pair<uint32_t, const std::u16string*>> entries;
    for (const auto& [code, text] : textOf) {
        if (!text.empty()) entries.emplace_back(code, &text);
    }
    // At most 100 mappings to a block.
    for (size_t start = 0; start < entries.size(); start += 100) {
        // 250 entries give blocks of 100, 100 and 50.
        const size_t end = std::min(entries.size(), start + 100);
        cmap += std::to_string(end - start) + " beginbfchar\n";
        for (size_t i = start; i < end; ++i) {
            cmap += "<" + Hex4(entries[i].first) + "> <";
            for (const char16_t unit : *entries[i].second) cmap += Hex4(unit);
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return cmap;
}

// /W as runs of consecutive codes: [c [w w ...] c [w ...] ...].
QPDFObjectHandle WidthArray(FaceId face, const std::map<uint32_t, uint32_t>& glyphOfCode) {
    QPDFObjectHandle widths = QPDFObjectHandle::newArray();
    QPDFObjectHandle run;
    // The code that would continue the current run. Codes 3, 4 and 7 give [3 [w3 w4] 7 [w7]]: 4
    // equals next and joins the run, 7 does not and starts another.
    uint32_t next = 0;
    for (const auto& [code, glyph] : glyphOfCode) {
        if (run.isInitialized() && code == next) {
            run.appendItem(Real(GlyphWidth1000(face, glyph)));
        } else {
            if (run.isInitialized()) widths.appendItem(run);
            widths.appendItem(QPDFObjectHandle::newInteger(code));
            run = QPDFObjectHandle::newArray();
            run.appendItem(Real(GlyphWidth1000(face, glyph)));
        }
        next = code + 1;
    }
    // The loop stores a run only when another begins, so the last is added here. Without any codes
    // there is no run and the array stays empty.
    if (run.isInitialized()) widths.appendItem(run);
    return widths;
}

// Used both for the written descriptor and for the description in DecoderFor, so a font reads the
// same before and after saving.
int DescriptorFlags(const FaceMetrics& metrics) {
    return kSymbolic | (metrics.fixedPitch ? kFixedPitch : 0) |
           (metrics.kind == FaceKind::Serif ? kSerif : 0) | (metrics.italic ? kItalic : 0);
}

}  // namespace

// The state behind EmbeddedFonts. FontOf adds to both maps together, Encode records into the codes
// of a font, and Write turns these into the final objects. References into a std::map survive
// later insertions, so an UsedFont& stays valid while other faces are added.
struct EmbeddedFonts::Impl {
    explicit Impl(QPDF& document) : pdf(document) {}
    QPDF& pdf;
    std::map<FaceId, UsedFont> fonts;
    std::map<QPDFObjGen, FaceId> faceOfFont;  // Type 0 font object -> its face

    UsedFont& FontOf(FaceId face);
    bool Write(FaceId face, UsedFont& font);
};

// Returns the entry of a face, building its objects on first use. They are built from the inside
// out (descriptor, CID font, Type 0 font), since each parent must hold the indirect reference to
// its child. Names without a tag, an empty /W and an empty /ToUnicode stand in until Write
// replaces them.
UsedFont& EmbeddedFonts::Impl::FontOf(FaceId face) {
    if (auto found = fonts.find(face); found != fonts.end()) return found->second;
    const FaceFile& file = FaceFileOf(face);
    const FaceMetrics metrics = MetricsOf(face);
    const std::string name = "/" + file.postscriptName;  // given its subset tag when written

    QPDFObjectHandle descriptor = QPDFObjectHandle::newDictionary();
    descriptor.replaceKey("/Type", QPDFObjectHandle::newName("/FontDescriptor"));
    descriptor.replaceKey("/FontName", QPDFObjectHandle::newName(name));
    descriptor.replaceKey("/Flags", QPDFObjectHandle::newInteger(DescriptorFlags(metrics)));
    QPDFObjectHandle bbox = QPDFObjectHandle::newArray();
    for (const double v : metrics.bbox)
        bbox.appendItem(QPDFObjectHandle::newInteger(int64_t(std::lround(v))));
    descriptor.replaceKey("/FontBBox", bbox);
    descriptor.replaceKey("/ItalicAngle", Real(metrics.italicAngle));
    descriptor.replaceKey("/Ascent", QPDFObjectHandle::newInteger(std::lround(metrics.ascent)));
    descriptor.replaceKey("/Descent", QPDFObjectHandle::newInteger(std::lround(metrics.descent)));
    descriptor.replaceKey("/CapHeight", QPDFObjectHandle::newInteger(std::lround(metrics.capHeight)));
    descriptor.replaceKey("/StemV", QPDFObjectHandle::newInteger(std::lround(metrics.stemV)));
    descriptor = pdf.makeIndirectObject(descriptor);

    QPDFObjectHandle systemInfo = QPDFObjectHandle::newDictionary();
    systemInfo.replaceKey("/Registry", QPDFObjectHandle::newString("Adobe"));
    systemInfo.replaceKey("/Ordering", QPDFObjectHandle::newString("Identity"));
    systemInfo.replaceKey("/Supplement", QPDFObjectHandle::newInteger(0));

    QPDFObjectHandle cidFont = QPDFObjectHandle::newDictionary();
    cidFont.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
    cidFont.replaceKey("/Subtype", QPDFObjectHandle::newName(file.cff ? "/CIDFontType0" : "/CIDFontType2"));
    cidFont.replaceKey("/BaseFont", QPDFObjectHandle::newName(name));
    cidFont.replaceKey("/CIDSystemInfo", systemInfo);
    cidFont.replaceKey("/FontDescriptor", descriptor);
    cidFont.replaceKey("/W", QPDFObjectHandle::newArray());
    // The entry belongs to CIDFontType2 only; /Identity takes the CID as the glyph index, which
    // works because the subset keeps glyph ids.
    if (!file.cff) cidFont.replaceKey("/CIDToGIDMap", QPDFObjectHandle::newName("/Identity"));
    cidFont = pdf.makeIndirectObject(cidFont);

    // A new stream is already an indirect object, so it needs no makeIndirectObject.
    QPDFObjectHandle toUnicode = QPDFObjectHandle::newStream(&pdf, "");

    QPDFObjectHandle type0 = QPDFObjectHandle::newDictionary();
    type0.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
    type0.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type0"));
    type0.replaceKey("/BaseFont", QPDFObjectHandle::newName(name));
    // Identity-H reads each two-byte code as the CID itself, which is why Encode writes CIDs.
    type0.replaceKey("/Encoding", QPDFObjectHandle::newName("/Identity-H"));
    QPDFObjectHandle descendants = QPDFObjectHandle::newArray();
    descendants.appendItem(cidFont);
    type0.replaceKey("/DescendantFonts", descendants);
    type0.replaceKey("/ToUnicode", toUnicode);
    type0 = pdf.makeIndirectObject(type0);

    // Must follow makeIndirectObject: only then does the font have the object number DecoderFor
    // looks it up by.
    faceOfFont.emplace(type0.getObjGen(), face);
    return fonts
        .emplace(face, UsedFont{type0, cidFont, descriptor, toUnicode, std::make_shared<WrittenCodes>()})
        .first->second;
}

bool EmbeddedFonts::Impl::Write(FaceId face, UsedFont& font) {
    const FaceFile& file = FaceFileOf(face);
    // The space glyph goes in even when no space was written with this font (it has no outline: a few bytes),
    // so that whoever reads the saved file sees the face's own word space rather than a guess, as we do
    // before saving.
    if (const uint32_t space = GlyphForCharacter(face, U' '); space != 0) {
        const uint32_t code = CidOfGlyph(face, space);
        // Where a space was already written with this code, the insert does nothing and the text
        // recorded for it stays.
        if (font.codes->glyphOfCode.emplace(code, space).second)
            font.codes->textOf[code] = std::u16string(1, u' ');
    }
    // Glyph 0 is .notdef, which a font program must have. The set also merges codes that share a
    // glyph.
    std::set<uint32_t> glyphs = {0};
    for (const auto& [code, glyph] : font.codes->glyphOfCode) glyphs.insert(glyph);

    const std::string tagged = SubsetTag(file.postscriptName, glyphs) + "+" + file.postscriptName;
    // A CIDFontType0's Type 0 parent is named after the font and the CMap.
    font.type0.replaceKey("/BaseFont",
                          QPDFObjectHandle::newName("/" + tagged + (file.cff ? "-Identity-H" : "")));
    font.cidFont.replaceKey("/BaseFont", QPDFObjectHandle::newName("/" + tagged));
    font.descriptor.replaceKey("/FontName", QPDFObjectHandle::newName("/" + tagged));
    // Comes after the space was added above, so that its width and text are written too.
    font.cidFont.replaceKey("/W", WidthArray(face, font.codes->glyphOfCode));
    StoreCompressed(font.toUnicode, ToUnicodeCMap(font.codes->textOf));

    // Both keys go before subsetting, so that a failure leaves a descriptor without a program and
    // a success leaves exactly the one that matches the font type.
    font.descriptor.removeKey("/FontFile2");
    font.descriptor.removeKey("/FontFile3");
    const std::optional<std::string> program = SubsetFontProgram(file.path, file.index, glyphs, file.cff);
    if (!program) return false;  // no font program rather than a broken one
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, "");
    StoreCompressed(stream, *program);
    if (file.cff) {
        stream.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/CIDFontType0C"));
        font.descriptor.replaceKey("/FontFile3", stream);
    } else {
        // /Length1 is the length of the decoded program, so it takes the size before compression.
        stream.getDict().replaceKey("/Length1", QPDFObjectHandle::newInteger(int64_t(program->size())));
        font.descriptor.replaceKey("/FontFile2", stream);
    }
    return true;
}

EmbeddedFonts::EmbeddedFonts(QPDF& pdf) : impl_(std::make_unique<Impl>(pdf)) {}

EmbeddedFonts::~EmbeddedFonts() = default;

QPDFObjectHandle EmbeddedFonts::FontObject(FaceId face) {
    return impl_->FontOf(face).type0;
}

// Looks up the CID of each glyph, records code, glyph and text for Write, and appends the code to
// the string. The codes are shared with the decoders already handed out, so these read the new
// text at once.
std::string EmbeddedFonts::Encode(FaceId face, const std::vector<PlacedGlyph>& glyphs) {
    UsedFont& font = impl_->FontOf(face);
    std::string bytes;
    bytes.reserve(glyphs.size() * 2);
    for (const PlacedGlyph& glyph : glyphs) {
        if (glyph.face != face) throw std::invalid_argument("glyph of another face encoded with this font");
        const uint32_t code = CidOfGlyph(face, glyph.glyphId);
        // A code seen before keeps its first entry.
        font.codes->glyphOfCode.emplace(code, glyph.glyphId);
        // A glyph drawn for several texts (a space and a no-break space, say) reads back as the first.
        if (auto& text = font.codes->textOf[code]; text.empty()) text = glyph.text;
        // High byte first: code 0x0123 becomes the bytes 01 23.
        bytes.push_back(char((code >> 8) & 0xFF));
        bytes.push_back(char(code & 0xFF));
    }
    return bytes;
}

// Recognises a font by its object number. A nullptr makes FontRegistry::Decode load the font from
// its dictionary instead.
std::shared_ptr<const DecodedFont> EmbeddedFonts::DecoderFor(QPDFObjectHandle fontDict) const {
    if (!fontDict.isIndirect()) return nullptr;  // ours are all indirect objects
    const auto known = impl_->faceOfFont.find(fontDict.getObjGen());
    if (known == impl_->faceOfFont.end()) return nullptr;
    const FaceId face = known->second;
    const FaceFile& file = FaceFileOf(face);
    FontDescription description;
    description.baseFont = file.postscriptName;
    description.flags = uint32_t(DescriptorFlags(MetricsOf(face)));
    description.italicAngle = float(MetricsOf(face).italicAngle);
    description.fontKind = file.cff ? kFontKindType1OrCff : kFontKindTrueType;
    // The decoder shares the codes rather than copying them, so text encoded later is readable
    // through it as well. FontOf fills both maps, so at() finds the face.
    return MakeWrittenFontDecoder(face, impl_->fonts.at(face).codes, std::move(description));
}

bool EmbeddedFonts::Finalize() {
    bool allEmbedded = true;
    // Write stands to the left of &&, so the remaining fonts are still written after one has
    // failed.
    for (auto& [face, font] : impl_->fonts) allEmbedded = impl_->Write(face, font) && allEmbedded;
    return allEmbedded;
}

}  // namespace pdfengine
