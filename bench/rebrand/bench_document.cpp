/*
 * Builds a PDF of text pages with one embedded system font and records where each replaceable text
 * and link was put, so that packages can be made from the record. MakeDocument loads and embeds
 * the font once, then for each page picks the tags, notes them in the result and hands the same
 * list to PageContent, which draws them among filler lines through ShowLine. Record and drawing
 * agree only because both use that one list. The content depends on nothing but the page number,
 * the tags and the font found on the system.
 */
#include "bench/rebrand/bench_document.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <stdexcept>

namespace bench {

namespace {

// The printable ASCII codes, 95 in all. The width table is indexed by code - kFirstChar, so the
// loop in LoadFont and /FirstChar and /LastChar in EmbedFont have to use the same two bounds.
constexpr int kFirstChar = 32;
constexpr int kLastChar = 126;
constexpr double kFontSize = 10;
constexpr double kLeading = 13;
// The first baseline is at 780 and the leading is 13, so the last line stands at 780 - 51 * 13 =
// 117, above the rule that PageContent draws at y = 60.
constexpr int kLinesPerPage = 52;

struct Tag {
    const char* text;
    const char* key;
    const char* value;
};

// Keys of the usual mix: the first on every page, the second on every other, the third on every third.
constexpr std::array<Tag, 5> kTags{{
    {"Olivia Brandt", "Olivia Brandt", "Jane Example"},
    {"www.brightfield-media.example.com", "www.brightfield-media.example.com",
     "www.jane-example.example.org"},
    {"Brightfield Media", "Brightfield Media", "Example Works"},
    {"olivia@brightfield-media.example.com", "olivia@brightfield-media.example.com", "jane@example.org"},
    {"Email Marketing Basics", "Email Marketing Basics", "Newsletters Made Simple"},
}};

constexpr const char* kFiller[] = {
    "Most small businesses start their list with the people they already know, and that is fine.",
    "A welcome message sent within the hour is opened twice as often as one sent the next day.",
    "Keep the subject short, say what is inside, and leave the exclamation marks out of it.",
    "Copyright (c) 2024: every example address in this guide is invented; replace it with yours.",
    "Measure what readers do after they open a message, not only how many of them opened it.",
    "Segments of a few hundred readers are enough to learn which of two subjects works better.",
    "Plain text messages look personal and reach the inbox more often than heavy layouts.",
};

// Asks fontconfig for the file of the best match. Both substitution calls have to come before
// FcFontMatch, which expects a completed pattern. The match is the nearest font installed, so it
// can be another family than the one asked for; the exception comes only when no file name is
// found.
std::string SystemFontFile(const char* family) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string file;
    FcChar8* name = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &name) == FcResultMatch)
        file = reinterpret_cast<const char*>(name);
    // name points into match, so it had to be copied into file before the pattern is destroyed.
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    if (file.empty()) throw std::runtime_error(std::string("no system font for ") + family);
    return file;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Deflate(const std::string& data) {
    Pl_Buffer buffer("deflated");
    Pl_Flate flate("deflate", &buffer, Pl_Flate::a_deflate);
    flate.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    // finish pushes out what the compressor still holds and ends the buffer; getBuffer may be
    // called only after it. The Buffer it returns belongs to the caller, hence the unique_ptr.
    flate.finish();
    std::unique_ptr<Buffer> out(buffer.getBuffer());
    return {reinterpret_cast<const char*>(out->getBuffer()), out->getSize()};
}

// The font program, its widths in thousandths of an em for the codes kFirstChar..kLastChar, and its
// descriptor values.
struct FontData {
    std::string program;
    std::vector<int> widths;
    int ascent = 0, descent = 0;
    std::array<int, 4> bbox{};
};

// Measures the font from the same bytes that are later embedded, so widths and program cannot
// disagree. FreeType reads the face from data.program without copying it, so that string must stay
// unchanged until FT_Done_Face.
FontData LoadFont() {
    FontData data;
    const std::string file = SystemFontFile("Liberation Sans:style=Regular");
    data.program = ReadFile(file);
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType did not start");
    FT_Face face;
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(data.program.data()),
                           static_cast<FT_Long>(data.program.size()), 0, &face) != 0) {
        FT_Done_FreeType(library);
        throw std::runtime_error("cannot load " + file);
    }
    // PDF widths count 1000 units to the em whatever the font uses. With 2048 units to the em, an
    // advance of 1139 becomes 556.15 and is stored as 556.
    const double scale = 1000.0 / face->units_per_EM;
    for (int code = kFirstChar; code <= kLastChar; ++code) {
        // A glyph that does not load still gets an entry, of width 0; leaving it out would shift
        // the widths of all codes after it.
        int width = 0;
        if (FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_NO_SCALE) == 0)
            width = static_cast<int>(face->glyph->advance.x * scale + 0.5);
        data.widths.push_back(width);
    }
    // These casts cut toward zero, unlike the rounded widths: -434 of 2048 units is -211.9 and
    // becomes -211.
    data.ascent = static_cast<int>(face->ascender * scale);
    data.descent = static_cast<int>(face->descender * scale);
    data.bbox = {static_cast<int>(face->bbox.xMin * scale), static_cast<int>(face->bbox.yMin * scale),
                 static_cast<int>(face->bbox.xMax * scale), static_cast<int>(face->bbox.yMax * scale)};
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return data;
}

QPDFObjectHandle EmbedFont(QPDF& pdf, const FontData& data) {
    QPDFObjectHandle program = QPDFObjectHandle::newStream(&pdf, Deflate(data.program));
    // The bytes are already deflated, so the dictionary must say so. /Length1 is the size of the
    // font program before compression.
    program.getDict().replaceKey("/Filter", QPDFObjectHandle::newName("/FlateDecode"));
    program.getDict().replaceKey("/Length1",
                                 QPDFObjectHandle::newInteger(static_cast<long long>(data.program.size())));
    QPDFObjectHandle descriptor = QPDFObjectHandle::parse(
        "<< /Type /FontDescriptor /FontName /LiberationSans /Flags 32 /ItalicAngle 0 /StemV 80 /CapHeight 729"
        " /Ascent " +
        std::to_string(data.ascent) + " /Descent " + std::to_string(data.descent) + " /FontBBox [" +
        std::to_string(data.bbox[0]) + " " + std::to_string(data.bbox[1]) + " " +
        std::to_string(data.bbox[2]) + " " + std::to_string(data.bbox[3]) + "] >>");
    descriptor.replaceKey("/FontFile2", program);
    std::string widths = "[";
    for (int width : data.widths) widths += std::to_string(width) + " ";
    widths += "]";
    QPDFObjectHandle font = QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /TrueType /BaseFont /LiberationSans /Encoding /WinAnsiEncoding /FirstChar " +
        std::to_string(kFirstChar) + " /LastChar " + std::to_string(kLastChar) + " /Widths " + widths +
        " >>");
    // Descriptor and font become indirect objects, so the pages can refer to one copy of the font
    // instead of each holding its own.
    font.replaceKey("/FontDescriptor", pdf.makeIndirectObject(descriptor));
    return pdf.makeIndirectObject(font);
}

// Puts a backslash before the characters that have a meaning inside a PDF string. The filler needs
// it: "(c)" becomes "\(c\)".
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// One line as a TeX-like producer shows it: each word a string, the gaps between words adjustments of a
// third of an em, a small kern inside some words.
std::string ShowLine(const std::string& line) {
    // "Most small" becomes [(Mo)15(st)-333(small)]TJ: the first of the listed letters in a word
    // splits it, provided a character follows. Positive adjustments move the next string left,
    // negative ones right, in thousandths of the font size, so -333 at size 10 leaves a gap of
    // 3.33 points. No space character is ever drawn.
    std::string out = "[";
    size_t start = 0;
    // The comparison includes the end, so an empty line still gives one empty string, [()]TJ. The
    // loop ends through the break once the last word is written.
    while (start <= line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        const std::string word = line.substr(start, end - start);
        const size_t kern = word.find_first_of("AVWTYo");
        if (kern != std::string::npos && kern + 1 < word.size()) {
            out += "(" + Escaped(word.substr(0, kern + 1)) + ")15(" + Escaped(word.substr(kern + 1)) + ")";
        } else {
            out += "(" + Escaped(word) + ")";
        }
        if (end == line.size()) break;
        out += "-333";
        start = end + 1;
    }
    return out + "]TJ\n";
}

// Page 6 of the usual mix gets the first three tags, page 4 the first two, page 3 the first and
// third, page 5 only the first. With a fixed number the tags repeat in turn, so 7 gives all five
// and then the first two again. The pointers lead into kTags and stay valid.
std::vector<const Tag*> TagsOnPage(const DocumentSpec& spec, int page) {
    std::vector<const Tag*> tags;
    if (spec.tagsPerPage > 0) {
        for (int i = 0; i < spec.tagsPerPage; ++i)
            tags.push_back(&kTags[static_cast<size_t>(i) % kTags.size()]);
        return tags;
    }
    tags.push_back(&kTags[0]);
    if (page % 2 == 0) tags.push_back(&kTags[1]);
    if (page % 3 == 0) tags.push_back(&kTags[2]);
    return tags;
}

std::string PageContent(int page, const std::vector<const Tag*>& tags) {
    std::string content = "q 0.15 0.25 0.55 rg 56 800 483 2 re f Q\n";
    content += "BT\n/F1 " + std::to_string(static_cast<int>(kFontSize)) + " Tf " +
               std::to_string(static_cast<int>(kLeading)) + " TL 1 0 0 1 56 780 Tm\n";
    const int spacing = kLinesPerPage / static_cast<int>(tags.size() + 1);
    size_t nextTag = 0;
    for (int line = 0; line < kLinesPerPage; ++line) {
        if (nextTag < tags.size() && line == spacing * static_cast<int>(nextTag + 1)) {
            // ShowLine splits the tag as it does any text, so "Olivia Brandt" reaches the page as
            // two strings with an adjustment between them, not as one searchable run of bytes.
            content += ShowLine("Page " + std::to_string(page) + " of this guide mentions " +
                                tags[nextTag]->text + " once.");
            ++nextTag;
        } else {
            const size_t pick = static_cast<size_t>(page * 7 + line) % std::size(kFiller);
            content += ShowLine(std::to_string(page) + "." + std::to_string(line) + " " + kFiller[pick]);
        }
        content += "T*\n";
    }
    content += "ET\nq 0.5 w 56 60 m 539 60 l S Q\n";
    return content;
}

}  // namespace

GeneratedDocument MakeDocument(const DocumentSpec& spec, const std::filesystem::path& path) {
    GeneratedDocument document;
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", QPDFObjectHandle::newDictionary());
    resources.getKey("/Font").replaceKey("/F1", EmbedFont(pdf, LoadFont()));
    resources = pdf.makeIndirectObject(resources);

    QPDFPageDocumentHelper pages(pdf);
    // Counts the links over the whole document from 0. It matches the engine's handles because
    // these links are the document's only annotations.
    int handle = 0;
    for (int page = 1; page <= spec.pages; ++page) {
        const std::vector<const Tag*> tags = TagsOnPage(spec, page);
        for (const Tag* tag : tags) document.texts.push_back({page, tag->text, tag->key, tag->value});
        QPDFObjectHandle dict = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595 842] >>");
        dict.replaceKey("/Resources", resources);
        dict.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, PageContent(page, tags)));
        // Pages 1, 11, 21 and so on get a link, which makes 30 in a document of 300 pages.
        if (page % 10 == 1) {
            const std::string url =
                "https://www.example-hosting.com/?aff=VENDOR123&page=" + std::to_string(page);
            dict.replaceKey("/Annots",
                            QPDFObjectHandle::parse("[<< /Type /Annot /Subtype /Link /Rect [56 60 300 "
                                                    "74] /Border [0 0 0] /A << /S /URI /URI (" +
                                                    url + ") >> >>]"));
            document.links.push_back({page, handle++, url, "VENDOR123", "JANE42"});
        }
        pages.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(dict)), false);
    }
    QPDFWriter writer(pdf, path.c_str());
    writer.setCompressStreams(spec.compressed);
    // Leaves streams that already have a filter as they are, so the font program is not unpacked
    // and the compressed setting decides only about the page contents.
    writer.setDecodeLevel(qpdf_dl_none);
    // The file's ID is then derived from its content instead of the time and file name, so
    // repeated runs with the same spec and font can give identical bytes, and with them the same
    // digest in a package.
    writer.setDeterministicID(true);
    writer.write();
    return document;
}

}  // namespace bench
