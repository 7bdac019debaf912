/*
 * Turns the dictionary of a PDF font with one-byte codes into a fixed table of 256 entries holding
 * text, width and write rank. LoadSimpleFont collects the dictionary's parts and the embedded
 * program in a SimpleFontSource, then derives glyph names, program glyphs, widths and finally
 * texts; the order matters because the later steps read the earlier results. SimpleFont takes over
 * the finished table: Decode only looks bytes up in it, and EncodeText goes the other way through
 * the codes its constructor collected. MakeFallbackFont fills the same kind of table without a
 * dictionary.
 */
#include "pdfengine/fonts/font_decode_simple.h"

#include <cctype>

#include "pdfengine/fonts/encodings.h"
#include "pdfengine/fonts/font_decode_pdf_values.h"
#include "pdfengine/fonts/font_decode_program.h"
#include "pdfengine/fonts/font_decode_tounicode.h"
#include "pdfengine/fonts/glyph_list.h"
#include "pdfengine/fonts/standard_fonts.h"
#include "platform/text_encoding.h"

namespace pdfengine {

namespace {

// Width used when neither /Widths, /MissingWidth, standard metrics nor the font program give one.
constexpr double kDefaultWidth = 0.5;

enum class SimpleKind { Type1, TrueType, Type3 };

// Working state of one LoadSimpleFont call, passed by const reference to the helpers. The helpers
// rely on kind, standard, program and symbolic being set before they run.
struct SimpleFontSource {
    mutable QPDFObjectHandle dict;  // qpdf 11 reads through non-const handles
    mutable QPDFObjectHandle descriptor;
    SimpleKind kind = SimpleKind::Type1;
    // Decides whether a TrueType code is looked up by its number before its name, and whether a
    // missing encoding falls back to StandardEncoding.
    bool symbolic = false;
    std::optional<StandardFont> standard;
    // Stays null for Type 3 fonts and for fonts whose program is absent or cannot be opened, so it
    // needs a check before use.
    std::unique_ptr<EmbeddedProgram> program;
};

bool IsZapfDingbats(const SimpleFontSource& font) {
    return font.standard && font.standard->family == StandardFamily::ZapfDingbats;
}

// The built-in encoding: the program's own (Type 1, CFF), else the standard font's.
std::array<std::string, 256> BuiltinEncoding(const SimpleFontSource& font) {
    std::array<std::string, 256> names;
    if (font.program && (font.program->format() == EmbeddedProgram::Format::Type1 ||
                         font.program->format() == EmbeddedProgram::Format::Cff)) {
        // A program that names no glyph at all is no use as an encoding, so the standard tables
        // below take over. One named glyph is enough to keep the program's encoding, with gaps
        // left empty.
        bool any = false;
        for (int code = 0; code < 256; ++code) {
            if (auto glyph = font.program->GlyphByBuiltinCode(static_cast<uint8_t>(code))) {
                names[code] = font.program->GlyphName(*glyph);
                any = any || !names[code].empty();
            }
        }
        if (any) return names;
    }
    BaseEncoding base = BaseEncoding::Standard;
    if (font.standard && font.standard->family == StandardFamily::Symbol) base = BaseEncoding::Symbol;
    if (IsZapfDingbats(font)) base = BaseEncoding::ZapfDingbats;
    const EncodingTable& table = EncodingGlyphNames(base);
    for (int code = 0; code < 256; ++code) {
        // A null table entry means the code has no name; building a std::string from it would be
        // undefined behaviour.
        if (table[code]) names[code] = table[code];
    }
    return names;
}

// Overwrites all 256 entries, clearing those the encoding leaves undefined.
void CopyTable(BaseEncoding encoding, std::array<std::string, 256>& names) {
    const EncodingTable& table = EncodingGlyphNames(encoding);
    for (int code = 0; code < 256; ++code) names[code] = table[code] ? table[code] : "";
}

// Glyph name per code: base encoding (or the built-in one) with /Differences applied.
std::array<std::string, 256> GlyphNames(const SimpleFontSource& font) {
    std::array<std::string, 256> names;
    QPDFObjectHandle encoding = font.dict.getKey("/Encoding");
    std::optional<BaseEncoding> base;
    if (encoding.isName()) base = BaseEncodingFromName(NameOf(encoding));
    if (encoding.isDictionary()) base = BaseEncodingFromName(NameOf(encoding.getKey("/BaseEncoding")));

    if (base) {
        CopyTable(*base, names);
    } else if (font.kind == SimpleKind::Type3) {
        // Type 3 fonts have only their /Differences.
    } else if (font.kind == SimpleKind::TrueType) {
        // Non-symbolic TrueType fonts without an encoding use StandardEncoding; symbolic ones reach their
        // glyphs by code through the program's symbol cmap.
        if (!font.symbolic) CopyTable(BaseEncoding::Standard, names);
    } else if (encoding.isDictionary() && !font.symbolic && !font.standard) {
        CopyTable(BaseEncoding::Standard, names);
    } else {
        names = BuiltinEncoding(font);
    }

    if (encoding.isDictionary()) {
        QPDFObjectHandle differences = encoding.getKey("/Differences");
        if (differences.isArray()) {
            long long code = 0;
            for (QPDFObjectHandle item : differences.aitems()) {
                if (item.isNumber()) {
                    // A number sets the code of the next name, and each name moves it on by one:
                    // [65 /A /B 200 /x] names codes 65, 66 and 200. When IntegerOf yields nothing
                    // the code becomes 256, past the table, so the names that follow are dropped
                    // until the next number.
                    code = IntegerOf(item, -1, 256).value_or(256);
                } else if (item.isName()) {
                    // The range check also covers a start of -1: its first name is skipped and the
                    // second lands on code 0.
                    if (code >= 0 && code < 256) names[code] = NameOf(item);
                    ++code;
                }
            }
        }
    }
    return names;
}

// The program's glyph for a code, the way PDF readers look it up for each kind of program.
std::optional<uint32_t> ProgramGlyph(const SimpleFontSource& font, int code, const std::string& name) {
    const EmbeddedProgram* program = font.program.get();
    if (!program) return std::nullopt;
    const auto byte = static_cast<uint8_t>(code);
    if (program->format() == EmbeddedProgram::Format::TrueType) {
        // A symbolic font tries the code itself first, as does a code without a name. For a
        // non-symbolic font the name goes first, and the code is only a later resort.
        if (font.symbolic || name.empty()) {
            if (auto glyph = program->GlyphBySymbolicCode(byte)) return glyph;
        }
        if (!name.empty()) {
            const std::u16string text = GlyphNameToUnicode(name);
            // GlyphByUnicode is asked about a single UTF-16 unit, so a name that stands for
            // several units, or for a surrogate pair, can only be found by name.
            if (text.size() == 1) {
                if (auto glyph = program->GlyphByUnicode(text[0])) return glyph;
            }
            if (auto glyph = program->GlyphByName(name)) return glyph;
        }
        // Last resorts for TrueType: the code through the symbol lookup, then the code taken as a
        // Unicode value, so 0x41 asks for the glyph of U+0041.
        if (auto glyph = program->GlyphBySymbolicCode(byte)) return glyph;
        return program->GlyphByUnicode(byte);
    }
    if (!name.empty()) {
        if (auto glyph = program->GlyphByName(name)) return glyph;
    }
    // Only an unnamed code may use the program's own encoding. If a name is given but the program
    // lacks it, the built-in glyph at that code could be another character, so the result is no
    // glyph.
    if (name.empty()) return program->GlyphByBuiltinCode(byte);
    return std::nullopt;
}

// Gives widths in text space for a font size of 1. A non-empty /Widths array settles all codes;
// otherwise each code goes through standard metrics, the program's advance and a fallback. Entries
// of glyphs may be set only when font.program is, as the advance is read through it without
// another check.
std::array<double, 256> Widths(const SimpleFontSource& font, const std::array<std::string, 256>& names,
                               const std::array<std::optional<uint32_t>, 256>& glyphs) {
    // Glyph space to text space: 1/1000 except in Type 3 fonts, where /FontMatrix maps (w, 0) and its
    // horizontal part is the displacement.
    double scale = 0.001;
    if (font.kind == SimpleKind::Type3) {
        QPDFObjectHandle matrix = font.dict.getKey("/FontMatrix");
        if (matrix.isArray() && matrix.getArrayNItems() == 6) scale = NumberOr(matrix.getArrayItem(0), 0.001);
    }
    const double missing = NumberOr(font.descriptor.isDictionary() ? font.descriptor.getKey("/MissingWidth")
                                                                   : QPDFObjectHandle::newNull(),
                                    0) *
                           scale;
    std::array<double, 256> widths;
    // Codes outside the /Widths range, and entries in it that are not numbers, keep this value.
    widths.fill(missing);

    QPDFObjectHandle widthArray = font.dict.getKey("/Widths");
    if (widthArray.isArray() && widthArray.getArrayNItems() > 0) {
        const long long first = IntegerOf(font.dict.getKey("/FirstChar"), -1, 1 << 20).value_or(0);
        const long long count = widthArray.getArrayNItems();
        // Entry 0 belongs to /FirstChar: with 32 and three entries, codes 32 to 34 get widths. A
        // /FirstChar of -1 starts at code 0 with entry 1, so the index is not negative. One above
        // 255 leaves the loop without a pass.
        for (long long code = std::max(0LL, first); code < 256 && code - first < count; ++code) {
            if (auto width = NumberOf(widthArray.getArrayItem(static_cast<int>(code - first))))
                widths[code] = *width * scale;
        }
        // With /Widths present neither the metrics nor the program are asked, so an uncovered code
        // may end up with width 0 rather than the default.
        return widths;
    }

    // A /MissingWidth of 0 counts as none here; otherwise codes without a known width would all be
    // drawn on one spot.
    const double fallback = missing != 0 ? missing : kDefaultWidth;
    const StandardFontMetrics* metrics = nullptr;
    // An embedded program takes precedence over the standard metrics, since its glyphs are the
    // ones drawn and may have other advances.
    if (font.standard && !font.program) {
        metrics = &MetricsOf(*font.standard);
        if (metrics->Empty()) metrics = nullptr;
    }
    for (int code = 0; code < 256; ++code) {
        std::optional<double> width;
        if (metrics && !names[code].empty()) width = metrics->Width(names[code]);
        // Metrics and program advances are used as they are; unlike /Widths entries they are not
        // multiplied by scale.
        if (!width && glyphs[code]) width = font.program->Advance(*glyphs[code]);
        // Courier's every glyph has the same width, so its codes without a name still have it.
        if (!width && metrics && font.standard->family == StandardFamily::Courier)
            width = metrics->Width("space");
        widths[code] = width ? *width : fallback;
    }
    return widths;
}

// The code read as Windows-1252; a control character (C0, or one of the five bytes Windows-1252 leaves
// undefined) as U+FFFD.
std::u16string FallbackText(int code) {
    const char16_t unicode = Windows1252ToUnicode(static_cast<uint8_t>(code));
    const bool control = unicode < 0x20 || (unicode >= 0x80 && unicode < 0xA0);
    return std::u16string(1, control ? u'\uFFFD' : unicode);
}

// Whether a code's glyph shows when text is written with the font: a Type 3 font draws the glyphs of its
// /CharProcs, an embedded program the glyphs it really contains, and a font that is not embedded (the
// viewer substitutes it) every glyph its encoding names.
class WritableGlyphs {
  public:
    explicit WritableGlyphs(const SimpleFontSource& font) : font_(font) {
        if (font.kind == SimpleKind::Type3) {
            charProcs_ = DictionaryAt(font.dict, "/CharProcs");
        } else if (EmbeddedProgram::FormatOf(font.descriptor)) {
            // Taken from the descriptor rather than from font.program: a font whose embedded
            // program could not be opened still counts as embedded. Draws then refuses its codes
            // instead of treating it as a font the viewer substitutes.
            embedded_ = true;
        }
    }

    bool Draws(const std::string& name, std::optional<uint32_t> glyph, const std::u16string& text) const {
        if (font_.kind == SimpleKind::Type3)
            return !name.empty() && charProcs_.isDictionary() && charProcs_.getKey("/" + name).isStream();
        if (embedded_) return font_.program && glyph && font_.program->Draws(*glyph, IsSpaceText(text));
        return !name.empty() && name != ".notdef";
    }

  private:
    // A reference, not a copy, so the source must outlive this object; LoadSimpleFont keeps both
    // in the same scope.
    const SimpleFontSource& font_;
    mutable QPDFObjectHandle charProcs_;
    bool embedded_ = false;
};

// The format of the embedded program outranks /Subtype: a dictionary that says Type1 but embeds a
// TrueType program gives kFontKindTrueType. /Subtype decides only when no format is known.
int32_t FontKindOf(const SimpleFontSource& font) {
    if (font.kind == SimpleKind::Type3) return kFontKindType3;
    std::optional<EmbeddedProgram::Format> format =
        font.program ? std::optional(font.program->format()) : EmbeddedProgram::FormatOf(font.descriptor);
    if (format) return *format == EmbeddedProgram::Format::TrueType ? kFontKindTrueType : kFontKindType1OrCff;
    return font.kind == SimpleKind::TrueType ? kFontKindTrueType : kFontKindType1OrCff;
}

}  // namespace

namespace {

// A name or string value as text; empty for anything else.
std::string NameOrText(QPDFObjectHandle value) {
    if (value.isName()) return NameOf(value);
    if (value.isString()) return value.getUTF8Value();
    return {};
}

// Producers give a Type 3 font the name of its resource (pdfTeX "F34", Ghostscript "R12", "T3_0"): a
// design's name has three letters at least.
bool NamesADesign(const std::string& name) {
    constexpr int kFewestLetters = 3;
    int letters = 0;
    // Letters are counted wherever they stand: "T3_0" has one and is refused, "Arial" has five and
    // passes. The cast is needed because isalpha is undefined for negative char values.
    for (const char c : name) letters += std::isalpha(static_cast<unsigned char>(c)) ? 1 : 0;
    return letters >= kFewestLetters;
}

}  // namespace

// Reads only what the dictionaries state. The fields fontKind and kerning are left for
// LoadSimpleFont, which knows the program. Without a descriptor the flags, angle, family and
// weight keep their defaults.
FontDescription DescribeFont(QPDFObjectHandle fontDict, QPDFObjectHandle descriptor) {
    FontDescription description;
    QPDFObjectHandle baseFont = fontDict.getKey("/BaseFont");
    if (baseFont.isName()) description.baseFont = NameOf(baseFont);
    if (baseFont.isString()) description.baseFont = baseFont.getStringValue();
    if (descriptor.isDictionary()) {
        description.flags =
            static_cast<uint32_t>(IntegerOf(descriptor.getKey("/Flags"), 0, 0xFFFFFFFF).value_or(0));
        description.italicAngle = static_cast<float>(NumberOr(descriptor.getKey("/ItalicAngle"), 0));
        description.design.name = NameOrText(descriptor.getKey("/FontName"));
        description.design.family = NameOrText(descriptor.getKey("/FontFamily"));
        description.design.weight =
            static_cast<int>(IntegerOf(descriptor.getKey("/FontWeight"), 100, 900).value_or(0));
    }
    if (description.design.name.empty()) {
        const std::string name = NameOrText(fontDict.getKey("/Name"));
        if (NamesADesign(name)) description.design.name = name;
    }
    return description;
}

SimpleFont::SimpleFont(FontDescription description, std::array<SimpleGlyph, 256> glyphs, double spaceWidth)
    : DecodedFontBase(std::move(description)), glyphs_(std::move(glyphs)), spaceWidth_(spaceWidth) {
    // Each ByteGlyph views the string inside glyphs_, so this must run after glyphs_ has its final
    // place, and the table must not change afterwards.
    for (int code = 0; code < 256; ++code)
        byteGlyphs_[code] = ByteGlyph{glyphs_[code].text, glyphs_[code].width, code == 32};
    // Lowest code first: of several codes with the same text and rank, the lowest is written. A code without
    // a width (writers give unused codes 0) would be drawn on top of the next glyph.
    for (int code = 0; code < 256; ++code) {
        const SimpleGlyph& glyph = glyphs_[code];
        // U+FFFD marks a code whose text is unknown. Offering it for writing would let a
        // replacement character in the input select an arbitrary glyph.
        if (glyph.writeRank == kNotWritable || glyph.width <= 0 ||
            glyph.text.find(u'\uFFFD') != std::u16string::npos)
            continue;
        codes_.Add(glyph.text, std::string(1, static_cast<char>(code)), glyph.writeRank);
    }
}

std::optional<std::string> SimpleFont::EncodeText(std::u16string_view text) const {
    return codes_.Encode(text);
}

void SimpleFont::Decode(std::string_view bytes, std::vector<DecodedGlyph>& out) const {
    out.reserve(out.size() + bytes.size());
    for (char c : bytes) {
        // Where char is signed, byte 0xE9 would be a negative index without this cast.
        const auto code = static_cast<uint8_t>(c);
        const SimpleGlyph& glyph = glyphs_[code];
        DecodedGlyph decoded;
        decoded.code = code;
        decoded.byteCount = 1;
        decoded.text = glyph.text;
        decoded.width = glyph.width;
        decoded.wordSpace = code == 32;
        out.push_back(std::move(decoded));
    }
}

std::shared_ptr<const DecodedFont> LoadSimpleFont(QPDFObjectHandle fontDict) {
    SimpleFontSource font;
    font.dict = fontDict;
    font.descriptor = DictionaryAt(fontDict, "/FontDescriptor");
    const std::string subtype = NameOf(fontDict.getKey("/Subtype"));
    // Any other subtype, MMType1 among them, is handled as Type 1.
    font.kind = subtype == "TrueType" ? SimpleKind::TrueType
                : subtype == "Type3"  ? SimpleKind::Type3
                                      : SimpleKind::Type1;

    FontDescription description = DescribeFont(fontDict, font.descriptor);
    // Type 3 glyphs are content streams in the dictionary, so there is no program to open and no
    // standard font to match.
    if (font.kind != SimpleKind::Type3) {
        font.standard = IdentifyStandardFont(description.baseFont);
        font.program = EmbeddedProgram::Open(font.descriptor);
    }
    if (font.descriptor.isDictionary()) {
        // A font with both flags set counts as non-symbolic, so its glyph names are tried before
        // its codes.
        font.symbolic =
            (description.flags & kFlagSymbolic) != 0 && (description.flags & kFlagNonSymbolic) == 0;
    } else {
        // Without a descriptor there are no flags, so only the two pictorial standard families
        // count as symbolic.
        font.symbolic = font.standard && (font.standard->family == StandardFamily::Symbol ||
                                          font.standard->family == StandardFamily::ZapfDingbats);
    }
    description.fontKind = FontKindOf(font);

    const std::array<std::string, 256> names = GlyphNames(font);
    std::array<std::optional<uint32_t>, 256> programGlyphs;
    if (font.program) {
        for (int code = 0; code < 256; ++code) programGlyphs[code] = ProgramGlyph(font, code, names[code]);
    }
    if (font.program && font.program->HasKerning()) {
        auto kerning = std::make_shared<ProgramKerning>();
        kerning->program = font.program->Data();
        for (int code = 0; code < 256; ++code) {
            // Glyph 0 is the missing-glyph shape, and value_or(0) folds codes without a glyph into
            // the same case; neither gets a kerning entry.
            if (programGlyphs[code].value_or(0) != 0)
                kerning->glyphOfCode.emplace(code, *programGlyphs[code]);
        }
        description.kerning = std::move(kerning);
    }
    const std::array<double, 256> widths = Widths(font, names, programGlyphs);
    const std::optional<CMap> toUnicode = LoadToUnicode(fontDict);

    const WritableGlyphs writable(font);
    std::array<SimpleGlyph, 256> glyphs;
    for (int code = 0; code < 256; ++code) {
        std::u16string text;
        // Text comes from /ToUnicode first, then the glyph name, then the program's own mapping;
        // each step runs only while the text is still unusable. A code that /ToUnicode maps to
        // U+0000 but whose name is known thus gets the name's text.
        if (toUnicode) text = toUnicode->Unicode(static_cast<uint32_t>(code), 1);
        if (!IsUsableText(text) && !names[code].empty())
            text = GlyphNameToUnicode(names[code], IsZapfDingbats(font));
        if (!IsUsableText(text) && programGlyphs[code])
            text = font.program->UnicodeOfGlyph(*programGlyphs[code]);
        // Must be noted before FallbackText fills the gap, because afterwards a guess looks like
        // any other text. The rank keeps the difference, so a code with certain text can be
        // preferred for writing.
        const bool known = IsUsableText(text);
        if (!known) text = FallbackText(code);
        if (writable.Draws(names[code], programGlyphs[code], text))
            glyphs[code].writeRank = known ? kWritableKnownText : kWritableGuessedText;
        // The move comes after Draws, which still reads text.
        glyphs[code].text = std::move(text);
        glyphs[code].width = widths[code];
    }

    // The space: code 32 when it is a space, else the first code that is; without one, /MissingWidth, else
    // half the average width of the font's glyphs (a word space is about half an average glyph in text
    // fonts), else 0.25 em.
    double spaceWidth = 0;
    if (glyphs[32].text == u" " && glyphs[32].width > 0) {
        spaceWidth = glyphs[32].width;
    } else {
        for (const SimpleGlyph& glyph : glyphs) {
            if (glyph.text == u" " && glyph.width > 0) {
                spaceWidth = glyph.width;
                break;
            }
        }
    }
    if (spaceWidth <= 0) {
        const double missing =
            NumberOr(font.descriptor.isDictionary() ? font.descriptor.getKey("/MissingWidth")
                                                    : QPDFObjectHandle::newNull(),
                     0);
        // Type 3 is left out because its widths scale by /FontMatrix, not by 1/1000.
        if (missing > 0 && font.kind != SimpleKind::Type3) spaceWidth = missing / 1000;
    }
    if (spaceWidth <= 0) {
        // Codes of width 0 are mostly unused and would pull the average down. With only two glyphs
        // of 0.5 and 0.7, the sum 1.2 gives an average of 0.6 and a space of 0.3.
        double sum = 0;
        int count = 0;
        for (const SimpleGlyph& glyph : glyphs) {
            if (glyph.width > 0) {
                sum += glyph.width;
                ++count;
            }
        }
        spaceWidth = count ? sum / count / 2 : 0.25;
    }
    return std::make_shared<SimpleFont>(std::move(description), std::move(glyphs), spaceWidth);
}

// The entries keep the default rank kNotWritable, so the constructor collects no codes for
// writing: the font decodes text but offers none of its codes to EncodeText.
std::shared_ptr<const DecodedFont> MakeFallbackFont(std::string baseFont) {
    std::array<SimpleGlyph, 256> glyphs;
    for (int code = 0; code < 256; ++code) {
        glyphs[code].text = FallbackText(code);
        glyphs[code].width = kDefaultWidth;
    }
    FontDescription description;
    description.baseFont = std::move(baseFont);
    return std::make_shared<SimpleFont>(std::move(description), std::move(glyphs), 0.25);
}

}  // namespace pdfengine
