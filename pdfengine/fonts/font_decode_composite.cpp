/*
 * Turns a composite font dictionary into a decoded font that splits string bytes into codes, maps
 * each code to a CID and gives it a text and an advance in units of the em (1000 in the PDF is 1.0
 * here). LoadCompositeFont gathers encoding, widths and text sources into CompositeFont::Parts,
 * whose constructor derives the space width and, for horizontal Identity fonts, a table from text
 * back to codes. Decode then runs each code through CidOf, TextOf and WidthOf, while EncodeText
 * uses the reverse table. Throughout, a null parts_.encoding means two-byte codes that are
 * themselves the CIDs.
 */
#include "pdfengine/fonts/font_decode_composite.h"

#include <algorithm>

#include "pdfengine/fonts/font_decode_pdf_values.h"
#include "pdfengine/fonts/font_decode_predefined_cmaps.h"
#include "pdfengine/fonts/font_decode_program.h"
#include "pdfengine/fonts/font_decode_tounicode.h"
#include "pdfengine/limits.h"

namespace pdfengine {

namespace {

// For these two names no CMap is loaded, so the encoding stays null and codes pass through as
// CIDs.
bool IsIdentityName(const std::string& name) {
    return name == "Identity-H" || name == "Identity-V";
}

bool EndsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Resolves usecmap of an embedded CMap: predefined names, and the stream that /UseCMap may give.
std::shared_ptr<const CMap> EmbeddedCMap(QPDFObjectHandle stream, int depth) {
    std::optional<std::string> program = StreamText(stream);
    if (!program) return nullptr;
    // The program's own usecmap operators go to PredefinedCMap; a base given as a stream is
    // reached only through the /UseCMap entry read next.
    CMap map = CMap::Parse(*program, PredefinedCMap, depth);
    QPDFObjectHandle use = stream.getDict().getKey("/UseCMap");
    if (use.isName()) {
        map.InheritFrom(PredefinedCMap(NameOf(use), depth + 1));
    } else if (use.isStream() && depth < kMaxCMapUseDepth) {
        // The depth grows with each nested stream, so a stream that names itself as its /UseCMap
        // stops at kMaxCMapUseDepth instead of recursing forever.
        map.InheritFrom(EmbeddedCMap(use, depth + 1));
    }
    return std::make_shared<const CMap>(std::move(map));
}

// Text per CID from the descendant's font program: its Unicode cmap or glyph names.
std::unordered_map<uint32_t, std::u16string> ProgramText(QPDFObjectHandle descendant,
                                                         QPDFObjectHandle descriptor) {
    std::unordered_map<uint32_t, std::u16string> texts;
    std::unique_ptr<EmbeddedProgram> program = EmbeddedProgram::Open(descriptor);
    if (!program) return texts;
    const uint32_t glyphCount = program->GlyphCount();
    auto add = [&](uint32_t cid, uint32_t glyph) {
        // Glyph 0 is .notdef and has no text worth showing, and a CIDToGIDMap can hold indices
        // beyond the end of the program.
        if (glyph == 0 || glyph >= glyphCount) return;
        std::u16string text = program->UnicodeOfGlyph(glyph);
        if (IsUsableText(text)) texts.emplace(cid, std::move(text));
    };
    if (program->format() == EmbeddedProgram::Format::TrueType) {
        QPDFObjectHandle map = descendant.getKey("/CIDToGIDMap");
        if (std::optional<std::string> data = map.isStream() ? StreamText(map) : std::nullopt) {
            // The map holds one big-endian glyph index per CID: the bytes 00 00 00 05 send CID 0
            // to glyph 0, which add drops, and CID 1 to glyph 5. An odd last byte is ignored.
            for (size_t i = 0; i + 1 < data->size(); i += 2) {
                const uint32_t glyph =
                    (static_cast<uint8_t>((*data)[i]) << 8) | static_cast<uint8_t>((*data)[i + 1]);
                add(static_cast<uint32_t>(i / 2), glyph);
            }
        } else {
            // Without a map stream (/Identity or no entry) the CID is the glyph index.
            for (uint32_t glyph = 1; glyph < glyphCount; ++glyph) add(glyph, glyph);
        }
    } else if (program->IsCidKeyed()) {
        // The CFF charset maps CIDs to glyphs.
        for (uint32_t cid = 1; cid < 65536 && texts.size() < glyphCount; ++cid) {
            // The search goes over CIDs because the charset is sparse: CIDs can lie far above the
            // glyph count. It ends early once as many texts are found as the program has glyphs.
            if (auto glyph = program->GlyphOfCid(cid)) add(cid, *glyph);
        }
    } else {
        // A CFF program that is not CID-keyed has no CIDs of its own, so the CID selects the glyph
        // by index.
        for (uint32_t glyph = 1; glyph < glyphCount; ++glyph) add(glyph, glyph);
    }
    return texts;
}

// The glyphs of the descendant's embedded program by CID; null when nothing is embedded.
std::shared_ptr<CidGlyphSource> CidGlyphs(QPDFObjectHandle descendant, QPDFObjectHandle descriptor) {
    auto source = std::make_shared<CidGlyphSource>();
    source->program = EmbeddedProgram::Open(descriptor);
    if (!source->program) return nullptr;
    if (NameOf(descendant.getKey("/Subtype")) == "CIDFontType2") {
        QPDFObjectHandle map = descendant.getKey("/CIDToGIDMap");
        if (map.isStream()) {
            source->cidToGidMap = StreamText(map);
            if (!source->cidToGidMap) return nullptr;  // unreadable: which glyph a CID draws is unknown
        }
    } else {
        // False for a program without CID keys; GlyphOf then returns the CID itself as the glyph
        // index.
        source->cffCharset = source->program->IsCidKeyed();
    }
    return source;
}

int32_t FontKindOf(QPDFObjectHandle descendant, QPDFObjectHandle descriptor) {
    std::optional<EmbeddedProgram::Format> format = EmbeddedProgram::FormatOf(descriptor);
    if (format == EmbeddedProgram::Format::OpenTypeCff) {
        // Only the program itself says whether /OpenType holds CFF or TrueType outlines.
        if (auto program = EmbeddedProgram::Open(descriptor)) format = program->format();
    }
    // If an OpenType program could not be opened above, format is still OpenTypeCff and the font
    // counts as CFF. With nothing embedded, the descendant's /Subtype decides.
    if (format) return *format == EmbeddedProgram::Format::TrueType ? kFontKindTrueType : kFontKindType1OrCff;
    return NameOf(descendant.getKey("/Subtype")) == "CIDFontType2" ? kFontKindTrueType : kFontKindType1OrCff;
}

}  // namespace

// Reads /W, or /W2 when vertical, where each entry has three numbers of which only the first, the
// vertical advance, is kept. Signs are stored as written; WidthOf turns them round for vertical
// fonts.
CidWidths CidWidths::Parse(QPDFObjectHandle array, bool vertical) {
    CidWidths widths;
    if (!array.isArray()) return widths;
    const int count = array.getArrayNItems();
    const int stride = vertical ? 3 : 1;
    int i = 0;
    while (i < count) {
        // An item that is no valid CID is stepped over alone, so reading picks up again at the
        // next number that is one.
        std::optional<long long> first = IntegerOf(array.getArrayItem(i), 0, kMaxCid);
        if (!first) {
            ++i;
            continue;
        }
        QPDFObjectHandle next = array.getArrayItem(i + 1);
        if (next.isArray()) {
            // c [w1 w2 ...]: consecutive CIDs from c.
            const int n = next.getArrayNItems();
            uint32_t cid = static_cast<uint32_t>(*first);
            // A group cut short at the end of the array is dropped. For example, 120 [400 325]
            // gives CID 120 the width 0.4 and CID 121 the width 0.325.
            for (int k = 0; k + stride - 1 < n && cid <= kMaxCid; k += stride, ++cid) {
                if (auto width = NumberOf(next.getArrayItem(k))) widths.single_[cid] = *width / 1000;
            }
            i += 2;
            continue;
        }
        // c_first c_last w (w1y vx vy when vertical).
        std::optional<long long> last = IntegerOf(next, 0, kMaxCid);
        std::optional<double> width = NumberOf(array.getArrayItem(i + 2));
        // A range with its ends reversed or a width that is no number is left out, but its items
        // are still consumed, which keeps the following entries aligned.
        if (last && width && *last >= *first) {
            widths.ranges_.push_back(
                {static_cast<uint32_t>(*first), static_cast<uint32_t>(*last), *width / 1000});
        }
        // Two CIDs plus the numbers of one entry: 3 items for /W, 5 for /W2.
        i += 2 + stride;
    }
    return widths;
}

// Widths listed one by one win over ranges, and a later range wins over an earlier one: after 1 10
// 500 and 5 6 700, CID 5 has 0.7 and CID 4 has 0.5. A CID found in neither gives nullopt, and the
// caller falls back to the default width.
std::optional<double> CidWidths::Width(uint32_t cid) const {
    if (auto it = single_.find(cid); it != single_.end()) return it->second;
    for (auto it = ranges_.rbegin(); it != ranges_.rend(); ++it) {
        if (cid >= it->first && cid <= it->last) return it->width;
    }
    return std::nullopt;
}

// A range counts once however many CIDs it spans: a single width of 0.5 and a range 1 to 100 of
// width 1.0 average 0.75. Widths of zero or less are left out, and 0 means there was nothing to
// average.
double CidWidths::Average() const {
    double sum = 0;
    size_t count = 0;
    for (const auto& [cid, width] : single_) {
        if (width > 0) sum += width, ++count;
    }
    for (const Range& range : ranges_) {
        if (range.width > 0) sum += range.width, ++count;
    }
    return count ? sum / static_cast<double>(count) : 0;
}

// One past the highest CID worth trying, capped at 0x10000 so that each CID below it fits a
// two-byte code. A map of 6 bytes gives 3, for the CIDs 0 to 2.
uint32_t CidGlyphSource::CidLimit() const {
    if (cidToGidMap) return static_cast<uint32_t>(std::min<size_t>(cidToGidMap->size() / 2, 0x10000));
    return cffCharset ? 0x10000 : std::min<uint32_t>(program->GlyphCount(), 0x10000);
}

std::optional<uint32_t> CidGlyphSource::GlyphOf(uint32_t cid) const {
    if (cidToGidMap) {
        // Both bytes of the entry must lie inside the map: with 6 bytes, CID 2 reads bytes 4 and
        // 5, and CID 3 has no glyph.
        if (static_cast<size_t>(cid) * 2 + 1 >= cidToGidMap->size()) return std::nullopt;
        return (static_cast<uint8_t>((*cidToGidMap)[cid * 2]) << 8) |
               static_cast<uint8_t>((*cidToGidMap)[cid * 2 + 1]);
    }
    if (cffCharset) return program->GlyphOfCid(cid);
    return cid;
}

CompositeFont::CompositeFont(FontDescription description, Parts parts)
    : DecodedFontBase(std::move(description)), parts_(std::move(parts)) {
    // Needs only parts_, which the initializer list has already filled.
    spaceWidth_ = FindSpaceWidth();
    if (parts_.glyphSource && parts_.glyphSource->program && !parts_.encoding && !parts_.vertical) {
        // Identity: the two-byte code is the CID. Lowest CID first, so it wins among equal texts.
        const CidGlyphSource& source = *parts_.glyphSource;
        const uint32_t limit = source.CidLimit();
        for (uint32_t cid = 1; cid < limit; ++cid) {
            const std::u16string text = TextOf(cid, 2, cid);
            // Codes without known text cannot be looked up by text, and those without a positive
            // advance would not move the pen.
            if (text.find(u'\uFFFD') != std::u16string::npos || WidthOf(cid) <= 0) continue;
            const std::optional<uint32_t> glyph = source.GlyphOf(cid);
            if (!glyph || !source.program->Draws(*glyph, IsSpaceText(text))) continue;
            // The code is written high byte first, as Decode reads it: CID 0x0123 becomes the
            // bytes 01 23.
            codes_.Add(text, std::string{static_cast<char>(cid >> 8), static_cast<char>(cid & 0xFF)}, 1);
        }
    }
    // The glyph source serves only to fill codes_; dropping it here means the font does not hold
    // it for its whole life. Nothing after construction may use parts_.glyphSource.
    parts_.glyphSource.reset();
}

// nullopt when there is no reverse table at all, as for fonts with a CMap, vertical fonts and
// fonts without an embedded program.
std::optional<std::string> CompositeFont::EncodeText(std::u16string_view text) const {
    if (codes_.Empty()) return std::nullopt;
    return codes_.Encode(text);
}

uint32_t CompositeFont::CidOf(uint32_t code, int byteCount) const {
    if (!parts_.encoding) return code;
    // Codes the CMap does not map show CID 0, the .notdef glyph.
    return parts_.encoding->Cid(code, byteCount).value_or(0);
}

double CompositeFont::WidthOf(uint32_t cid) const {
    // Vertical advances point down and are negative in /W2, so -1000 becomes 1.0, matching the
    // sign defaultWidth already has.
    if (auto width = parts_.widths.Width(cid)) return parts_.vertical ? -*width : *width;
    return parts_.defaultWidth;
}

// Tries the sources in order of trust: /ToUnicode by code, then the code itself when it is UTF-16,
// then the program's text by CID. U+FFFD marks a code for which none has an answer.
std::u16string CompositeFont::TextOf(uint32_t code, int byteCount, uint32_t cid) const {
    if (parts_.toUnicode) {
        std::u16string text = parts_.toUnicode->Unicode(code, byteCount);
        if (IsUsableText(text)) return text;
    }
    // Only a single UTF-16 unit is taken directly; a four-byte code, as for a surrogate pair, goes
    // on to the CID text.
    if (parts_.codesAreUtf16 && code != 0 && code <= 0xFFFF)
        return std::u16string(1, static_cast<char16_t>(code));
    if (auto it = parts_.cidText.find(cid); it != parts_.cidText.end()) return it->second;
    return u"\uFFFD";
}

void CompositeFont::Decode(std::string_view bytes, std::vector<DecodedGlyph>& out) const {
    size_t pos = 0;
    while (pos < bytes.size()) {
        const std::string_view rest = bytes.substr(pos);
        // At least 1 while bytes remain, which guarantees that the loop advances. Without a CMap
        // an odd last byte forms a code of its own: 01 23 45 gives 0x0123 and then 0x45.
        const int length = parts_.encoding ? parts_.encoding->CodeLength(rest)
                                           : static_cast<int>(std::min<size_t>(2, rest.size()));
        uint32_t code = 0;
        for (int i = 0; i < length; ++i) code = (code << 8) | static_cast<uint8_t>(rest[i]);
        const uint32_t cid = CidOf(code, length);
        DecodedGlyph glyph;
        glyph.code = code;
        glyph.byteCount = length;
        glyph.text = TextOf(code, length, cid);
        glyph.width = WidthOf(cid);
        glyph.wordSpace =
            length == 1 && code == 32 && parts_.encoding && parts_.encoding->IsSingleByteCode(32);
        out.push_back(std::move(glyph));
        pos += static_cast<size_t>(length);
    }
}

// The width of the code that stands for a space: through /ToUnicode, the program's text, or the code
// itself for UCS-2 encodings. Without one, half the average of the /W widths (a word space is about
// half an average glyph), else half the default width.
double CompositeFont::FindSpaceWidth() const {
    if (parts_.toUnicode) {
        if (auto code = parts_.toUnicode->CodeOfText(u" ")) {
            const double width = WidthOf(CidOf(code->first, code->second));
            if (width > 0) return width;
        }
    }
    if (parts_.codesAreUtf16) {
        const double width = WidthOf(CidOf(0x20, 2));
        if (width > 0) return width;
    }
    std::optional<uint32_t> spaceCid;
    for (const auto& [cid, text] : parts_.cidText) {
        // The map has no fixed order, so the lowest CID is chosen to give the same result on each
        // run.
        if (text == u" " && (!spaceCid || cid < *spaceCid)) spaceCid = cid;
    }
    if (spaceCid) {
        const double width = WidthOf(*spaceCid);
        if (width > 0) return width;
    }
    const double average = parts_.widths.Average();
    if (average > 0) return average / 2;
    // Together with the checks above, this keeps the space width greater than zero whatever the
    // font says.
    return parts_.defaultWidth > 0 ? parts_.defaultWidth / 2 : 0.25;
}

std::shared_ptr<const DecodedFont> LoadCompositeFont(QPDFObjectHandle fontDict) {
    QPDFObjectHandle descendants = fontDict.getKey("/DescendantFonts");
    QPDFObjectHandle descendant = descendants.isArray() && descendants.getArrayNItems() > 0
                                      ? descendants.getArrayItem(0)
                                      : descendants;  // some writers drop the array
    // An empty dictionary lets the rest run on defaults: no program, no width list and a default
    // width of 1.0.
    if (!descendant.isDictionary()) descendant = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle descriptor = DictionaryAt(descendant, "/FontDescriptor");

    FontDescription description = DescribeFont(fontDict, descriptor);
    description.fontKind = FontKindOf(descendant, descriptor);

    CompositeFont::Parts parts;
    QPDFObjectHandle encoding = fontDict.getKey("/Encoding");
    if (encoding.isName()) {
        const std::string name = NameOf(encoding);
        parts.vertical = name == "Identity-V" || EndsWith(name, "-V");
        if (!IsIdentityName(name)) {
            parts.encoding = PredefinedCMap(name);
            // Either sign of vertical writing is enough, the CMap's WMode or the -V ending of its
            // name.
            if (parts.encoding) parts.vertical = parts.encoding->WMode() == 1 || parts.vertical;
            // Predefined CMaps we do not have read as two-byte codes, CID = code.
        }
        // Taken from the name alone, so for UniJIS-UCS2-H it holds even if the CMap could not be
        // found, and codes still yield text.
        parts.codesAreUtf16 =
            name.find("UCS2") != std::string::npos || name.find("UTF16") != std::string::npos;
    } else if (encoding.isStream()) {
        // Null if the stream cannot be read; the font then decodes as two-byte codes equal to
        // CIDs.
        parts.encoding = EmbeddedCMap(encoding, 0);
        QPDFObjectHandle wmode = encoding.getDict().getKey("/WMode");
        // (A CMap without codespace ranges splits into two-byte codes, see CMap::CodeLength.)
        parts.vertical = (parts.encoding && parts.encoding->WMode() == 1) || NumberOr(wmode, 0) == 1;
    }

    if (parts.vertical) {
        QPDFObjectHandle dw2 = descendant.getKey("/DW2");
        double w1y = -1000;
        // The second number of /DW2 is the default vertical advance; the first, a position, is not
        // needed here.
        if (dw2.isArray() && dw2.getArrayNItems() == 2) w1y = NumberOr(dw2.getArrayItem(1), -1000);
        parts.defaultWidth = -w1y / 1000;
        parts.widths = CidWidths::Parse(descendant.getKey("/W2"), true);
    } else {
        parts.defaultWidth = NumberOr(descendant.getKey("/DW"), 1000) / 1000;
        parts.widths = CidWidths::Parse(descendant.getKey("/W"), false);
    }
    parts.toUnicode = LoadToUnicode(fontDict);
    parts.cidText = ProgramText(descendant, descriptor);
    // The glyph source is loaded for Identity-H only, so reverse encoding and kerning exist for no
    // other encoding.
    if (encoding.isName() && NameOf(encoding) == "Identity-H")
        parts.glyphSource = CidGlyphs(descendant, descriptor);
    if (parts.glyphSource && parts.glyphSource->program->HasKerning()) {
        auto kerning = std::make_shared<ProgramKerning>();
        kerning->program = parts.glyphSource->program->Data();
        // This has to happen before the font is built, since its constructor releases the glyph
        // source. CIDs without a glyph and those mapped to .notdef get no entry.
        for (uint32_t cid = 1; cid < parts.glyphSource->CidLimit(); ++cid) {
            if (const uint32_t glyph = parts.glyphSource->GlyphOf(cid).value_or(0); glyph != 0)
                kerning->glyphOfCode.emplace(cid, glyph);  // Identity: the code is the CID
        }
        description.kerning = std::move(kerning);
    }
    return std::make_shared<CompositeFont>(std::move(description), std::move(parts));
}

}  // namespace pdfengine
