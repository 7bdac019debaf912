/*
 * Builds one-page PDFs from runs of text and reads PDFs back through command-line tools, so that a
 * test can compare what was asked for with what another program sees. WriteTextPdf is the writing
 * half: it lays out each run, has EmbeddedFonts encode the glyphs and saves the file with qpdf.
 * ListFonts, ExtractWords and RenderGray are the reading half; each runs one poppler tool on a
 * file, throws std::runtime_error when the tool fails, and turns its output into plain structs.
 * The two halves share nothing but the file on disk.
 */
#include "embed_test_support.h"

#include <algorithm>
#include <fstream>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "pdfengine/writing/font_embedding.h"
#include "platform/text_encoding.h"

namespace embedtest {

namespace fs = std::filesystem;

std::string Utf8(std::u16string_view text) {
    return Utf16ToAnsi(text);
}

namespace {

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (const char c : bytes) {
        hex.push_back(digits[(static_cast<unsigned char>(c) >> 4) & 0xF]);
        hex.push_back(digits[static_cast<unsigned char>(c) & 0xF]);
    }
    return hex;
}

}  // namespace

bool WriteTextPdf(const fs::path& file, const std::vector<TextRun>& runs) {
    QPDF pdf;
    pdf.emptyPDF();
    pdfengine::EmbeddedFonts fonts(pdf);
    QPDFObjectHandle fontResources = QPDFObjectHandle::newDictionary();
    std::ostringstream content;
    content.precision(6);
    content << std::fixed;
    bool inText = false;
    for (const TextRun& run : runs) {
        // A first run marked followsPrevious has nothing to follow, so it still opens a text
        // object at its own x and y. Any other following run stays in the open object, because a
        // new BT would reset the position.
        if (!run.followsPrevious || !inText) {
            if (inText) content << "ET\n";
            content << "BT 1 0 0 1 " << run.x << " " << run.y << " Tm\n";
            inText = true;
        }
        const std::vector<pdfengine::PlacedGlyph> glyphs = pdfengine::LayoutText(run.face, run.text);
        // Cuts the run into stretches of neighbouring glyphs with the same face, as Encode takes
        // one face per call. A Latin run with two Japanese letters in the middle gives three
        // stretches, each with its own Tf and Tj. The glyph at start matches itself, so end moves
        // on by at least one and the loop ends.
        for (size_t start = 0; start < glyphs.size();) {
            size_t end = start;
            while (end < glyphs.size() && glyphs[end].face == glyphs[start].face) ++end;
            const pdfengine::FaceId face = glyphs[start].face;
            const std::string resource = "/F" + std::to_string(face);
            fontResources.replaceKey(resource, fonts.FontObject(face));
            const std::vector<pdfengine::PlacedGlyph> stretch(glyphs.begin() + long(start),
                                                              glyphs.begin() + long(end));
            content << resource << " " << run.size << " Tf <" << Hex(fonts.Encode(face, stretch)) << "> Tj\n";
            start = end;
        }
    }
    if (inText) content << "ET\n";
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", fontResources);
    QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    page.replaceKey("/MediaBox", QPDFObjectHandle::parse("[0 0 595 842]"));
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content.str()));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
    // Finalize comes after the last Encode, when the glyphs used are known, and before the writer
    // runs. Its result is only passed on: the file is written even when a font could not be
    // embedded.
    const bool embedded = fonts.Finalize();
    QPDFWriter writer(pdf, file.c_str());
    // The file's /ID is then derived from its content instead of the time, so equal input can give
    // equal files.
    writer.setDeterministicID(true);
    writer.write();
    return embedded;
}

std::vector<FontRow> ListFonts(const fs::path& file) {
    const ToolResult listed = RunTool({"pdffonts", file.string()});
    if (listed.exitCode != 0) throw std::runtime_error("pdffonts failed: " + listed.output);
    // Long names overflow their column: read a row as name, type (maybe several words), encoding,
    // emb, sub, uni, object number, generation.
    std::istringstream lines(listed.output);
    std::string line;
    std::vector<FontRow> rows;
    bool pastHeader = false;
    while (std::getline(lines, line)) {
        if (line.rfind("---", 0) == 0) {
            pastHeader = true;
            continue;
        }
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;) words.push_back(word);
        // Eight words is the shortest full row: a name, a type of one word, the encoding, three
        // yes/no columns and the two object numbers.
        if (!pastHeader || words.size() < 8) continue;
        const size_t n = words.size();
        std::string type;
        // The type is what lies between the name and the last six words. For "ABCDEF+X CID
        // TrueType Identity-H yes yes yes 9 0", n is 9, so words 1 and 2 make "CID TrueType" and
        // the flags are words 4, 5 and 6.
        for (size_t i = 1; i + 6 < n; ++i) type += (type.empty() ? "" : " ") + words[i];
        rows.push_back({words[0], type, words[n - 5] == "yes", words[n - 4] == "yes", words[n - 3] == "yes"});
    }
    return rows;
}

std::vector<Word> ExtractWords(const fs::path& file) {
    const ToolResult extracted = RunTool({"pdftotext", "-q", "-enc", "UTF-8", "-bbox", file.string(), "-"});
    if (extracted.exitCode != 0) throw std::runtime_error("pdftotext failed: " + extracted.output);
    std::smatch match;
    double pageHeight = 0;
    // Only the first page's height is read, and it serves to flip all the words, so the positions
    // suit files whose pages are equally high.
    if (std::regex_search(extracted.output, match,
                          std::regex("<page width=\"[0-9.]+\" height=\"([0-9.]+)\""))) {
        pageHeight = std::stod(match[1]);
    }
    const std::regex word(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    std::vector<Word> words;
    for (auto it = std::sregex_iterator(extracted.output.begin(), extracted.output.end(), word);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        // The tool measures y downwards from the top, so its yMax becomes the lower edge: 82 on a
        // page 842 high gives a yMin of 760.
        words.push_back({m[5], std::stod(m[1]), std::stod(m[3]), pageHeight - std::stod(m[4]),
                         pageHeight - std::stod(m[2])});
    }
    return words;
}

int GrayPage::InkIn(double xMin, double yMin, double xMax, double yMax) const {
    int ink = 0;
    // Row 0 is the top of the page, so y is flipped. On a page 842 high, a box from y 756 to 774
    // covers rows 68 to 86. The box is clamped to the page, and one that lies outside it counts 0.
    for (int row = std::max(0, int(height - yMax)); row < std::min(height, int(height - yMin) + 1); ++row) {
        for (int column = std::max(0, int(xMin)); column < std::min(width, int(xMax) + 1); ++column) {
            if (pixels[size_t(row) * size_t(width) + size_t(column)] < 128) ++ink;
        }
    }
    return ink;
}

GrayPage RenderGray(const fs::path& file) {
    // With -singlefile the tool adds only ".pgm" to the prefix, without a page number. The image
    // lands beside the PDF, so the PDF's folder must be writable.
    const fs::path prefix = file.parent_path() / (file.stem().string() + "-render");
    const ToolResult rendered =
        RunTool({"pdftoppm", "-gray", "-r", "72", "-singlefile", file.string(), prefix.string()});
    if (rendered.exitCode != 0) throw std::runtime_error("pdftoppm failed: " + rendered.output);
    std::ifstream in(prefix.string() + ".pgm", std::ios::binary);
    std::string magic;
    int maxValue = 0;
    GrayPage page;
    in >> magic >> page.width >> page.height >> maxValue;
    // Exactly one whitespace byte separates the header from the pixels. Left unread, it would
    // shift the whole image by one pixel; skipping more could swallow pixels that look like
    // whitespace.
    in.get();
    if (magic != "P5" || maxValue != 255) throw std::runtime_error("unexpected pdftoppm output");
    page.pixels.resize(size_t(page.width) * size_t(page.height));
    in.read(reinterpret_cast<char*>(page.pixels.data()), std::streamsize(page.pixels.size()));
    page.messages = rendered.output;
    return page;
}

}  // namespace embedtest
