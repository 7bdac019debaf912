/*
 * Builds small PDFs in memory from snippets of PDF syntax, reads their text back through the
 * editor being tested, and measures written files with outside tools. A test first registers
 * objects by name, then refers to them as {name} in later snippets, so definitions must come
 * before uses. The tools see only what is on disk, so the document has to be written before it is
 * rendered or searched for words. They count pages from 1, while pages of the document being built
 * are indexed from 0. Two renderings can then be compared with the boxes of edited records left
 * out.
 */
#include "content_test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace contenttest {

namespace fs = std::filesystem;

void StubFont::Decode(std::string_view bytes, std::vector<pdfengine::DecodedGlyph>& out) const {
    // Unsigned, so that bytes from 0x80 up become U+0080 to U+00FF instead of being sign-extended
    // to U+FF80 and above.
    for (unsigned char byte : bytes) {
        pdfengine::DecodedGlyph glyph;
        glyph.code = byte;
        glyph.text = std::u16string(1, static_cast<char16_t>(byte));
        glyph.width = byte == ' ' ? 0.25 : 0.5;
        glyph.wordSpace = byte == ' ';
        out.push_back(std::move(glyph));
    }
}

std::pair<std::shared_ptr<const pdfengine::DecodedFont>, int32_t> TestFontProvider::FontFor(
    QPDFObjectHandle fontDict) {
    // Counts every request, including those answered from the cache.
    ++calls;
    const int32_t handle = fontDict.isIndirect() ? fontDict.getObjectID() : 1;
    if (!real_) return {std::make_shared<StubFont>(), handle};
    // Keyed by object number and generation, so a font is decoded once per provider. An entry that
    // is still null is loaded again on the next request.
    auto& font = cache_[fontDict.getObjGen()];
    if (!font) font = pdfengine::DecodedFont::Load(fontDict);
    return {font, handle};
}

TestPdf::TestPdf() : pdf_(std::make_unique<QPDF>()) {
    pdf_->emptyPDF();
}

// Replaces each {name} by an indirect reference: if courier is object 5, generation 0, "/F1
// {courier}" becomes "/F1 5 0 R". A name that was not registered throws std::out_of_range.
std::string TestPdf::Expand(const std::string& text) const {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{') {
            const size_t close = text.find('}', i);
            const std::string name = text.substr(i + 1, close - i - 1);
            const QPDFObjGen og = objects_.at(name).getObjGen();
            out += std::to_string(og.getObj()) + " " + std::to_string(og.getGen()) + " R";
            // The loop's own increment then steps past the closing brace.
            i = close;
        } else {
            out += text[i];
        }
    }
    return out;
}

QPDFObjectHandle TestPdf::AddObject(const std::string& name, const std::string& text) {
    // The text is expanded before the name is stored, so an object cannot refer to itself by name.
    // Registering a name again redirects later snippets only.
    QPDFObjectHandle object = pdf_->makeIndirectObject(QPDFObjectHandle::parse(pdf_.get(), Expand(text)));
    objects_[name] = object;
    return object;
}

QPDFObjectHandle TestPdf::AddStream(const std::string& name, const std::string& dictText,
                                    const std::string& data) {
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(pdf_.get(), data);
    QPDFObjectHandle dict = QPDFObjectHandle::parse(pdf_.get(), Expand(dictText));
    // Entries are merged one by one, so those the stream already has stay unless dictText names
    // them.
    for (const auto& [key, value] : dict.ditems()) stream.getDict().replaceKey(key, value);
    objects_[name] = stream;
    return stream;
}

QPDFObjectHandle TestPdf::AddPage(const std::string& content, const std::string& resources) {
    return AddPageWithStreams({QPDFObjectHandle::newStream(pdf_.get(), content)}, resources);
}

QPDFObjectHandle TestPdf::AddPageWithStreams(const std::vector<QPDFObjectHandle>& streams,
                                             const std::string& resources) {
    QPDFObjectHandle page = QPDFObjectHandle::parse(pdf_.get(), "<< /Type /Page /MediaBox [0 0 400 300] >>");
    // Parsed inside an array, since a lone "n 0 R" is no object on its own to qpdf's parser.
    if (!resources.empty())
        page.replaceKey("/Resources",
                        QPDFObjectHandle::parse(pdf_.get(), "[" + Expand(resources) + "]").getArrayItem(0));
    // One stream is referenced directly; several, or none, go into an array.
    page.replaceKey("/Contents", streams.size() == 1 ? streams[0] : QPDFObjectHandle::newArray(streams));
    page = pdf_->makeIndirectObject(page);
    // False appends the page at the end, which is why the last index is the new page.
    QPDFPageDocumentHelper(*pdf_).addPage(page, false);
    return Page(static_cast<int>(pdf_->getAllPages().size()) - 1);
}

void TestPdf::Write(const fs::path& file) {
    QPDFWriter writer(*pdf_, file.c_str());
    // A fixed /ID instead of one made from time and file name, so the ID does not differ between
    // runs.
    writer.setStaticID(true);
    writer.write();
}

std::string ProportionalFontDict() {
    // One width per code from 32 to 126, 95 in all, matching /FirstChar and /LastChar below. "A"
    // is code 65, so its width is entry 33, which is 667.
    static const int widths[] = {
        278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333,  278, 278, 556, 556, 556,
        556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667,
        611, 778, 722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667,  611, 722, 667, 944, 667,
        667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278,  556, 556, 222, 222, 500,
        222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500,  500, 334, 260, 334, 584};
    std::string dict =
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 126 /Widths [";
    for (int w : widths) dict += " " + std::to_string(w);
    return dict + " ] >>";
}

// Joins the pieces without marking displacements between them: "Hello" and "World" moved apart
// give "HelloWorld".
std::u16string ReadRecord::Text() const {
    std::u16string out;
    for (const std::u16string& t : texts) out += t;
    return out;
}

std::vector<ReadRecord> ReadAll(pdfengine::ContentEditor& editor) {
    std::vector<ReadRecord> records;
    TPDFStack stack{};
    if (!editor.InitStack(stack)) throw std::runtime_error("InitStack failed");
    while (editor.NextRecord(stack)) {
        ReadRecord record;
        record.stack = stack;
        for (int i = 0; i < stack.PieceCount; ++i) {
            record.pieces.push_back(stack.Pieces[i]);
            // A copied piece carries only its Text pointer, so the characters are copied too, by
            // length and not up to a terminator.
            record.texts.emplace_back(reinterpret_cast<const char16_t*>(stack.Pieces[i].Text),
                                      static_cast<size_t>(stack.Pieces[i].Length));
        }
        records.push_back(std::move(record));
    }
    return records;
}

GrayImage Render(const fs::path& pdf, int page) {
    // after.pdf is rendered to after-render.pgm beside it, whatever the page. Another page
    // overwrites that file, so the pixels are returned in memory.
    const fs::path prefix = pdf.parent_path() / (pdf.stem().string() + "-render");
    const std::string p = std::to_string(page);
    ToolResult result = RunTool(
        {"pdftoppm", "-r", "144", "-gray", "-f", p, "-l", p, "-singlefile", pdf.string(), prefix.string()});
    if (result.exitCode != 0) throw std::runtime_error("pdftoppm failed: " + result.output);
    std::ifstream in(prefix.string() + ".pgm", std::ios::binary);
    std::string magic;
    int maxValue = 0;
    GrayImage image;
    in >> magic >> image.width >> image.height >> maxValue;
    // Skips the single white space byte between the header and the binary pixels; left in place,
    // it would shift every pixel by one.
    in.get();
    image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
    return image;
}

Box RecordBox(const TPDFStack& record, double from, double margin) {
    const Matrix& t = record.TextMatrix;
    const Matrix& c = record.CTM;
    // Text matrix times CTM, in that order, takes text space straight to page space.
    const Matrix m{t.a * c.a + t.b * c.c, t.a * c.b + t.b * c.d,       t.c * c.a + t.d * c.c,
                   t.c * c.b + t.d * c.d, t.x * c.a + t.y * c.c + c.x, t.x * c.b + t.y * c.d + c.y};
    const double size = std::abs(record.FontSize);
    const double xs[] = {from, record.TextWidth};
    // Room for descenders and ascenders: a size of 20 reaches from 7 below the baseline to 21
    // above it.
    const double ys[] = {-0.35 * size, 1.05 * size};
    // Starts inside out, so the first corner sets all four sides. All corners are needed because a
    // rotated or mirrored matrix can make any of them the extreme one.
    Box box{1e9, 1e9, -1e9, -1e9};
    for (double x : xs) {
        for (double y : ys) {
            const double px = x * m.a + y * m.c + m.x;
            const double py = x * m.b + y * m.d + m.y;
            box.x0 = std::min(box.x0, px);
            box.y0 = std::min(box.y0, py);
            box.x1 = std::max(box.x1, px);
            box.y1 = std::max(box.y1, py);
        }
    }
    return Box{box.x0 - margin, box.y0 - margin, box.x1 + margin, box.y1 + margin};
}

int DifferingPixelsOutside(const GrayImage& before, const GrayImage& after, const std::vector<Box>& boxes,
                           double pageHeight) {
    // -1 keeps images of different size from passing as 0 differences.
    if (before.width != after.width || before.height != after.height) return -1;
    const double scale = 2.0;  // 144 dpi
    int differing = 0;
    for (int y = 0; y < before.height; ++y) {
        for (int x = 0; x < before.width; ++x) {
            const size_t at =
                static_cast<size_t>(y) * static_cast<size_t>(before.width) + static_cast<size_t>(x);
            if (before.pixels[at] == after.pixels[at]) continue;
            // Tests the pixel's centre, with y turned upwards: on a page 300 points high, pixel
            // (100, 50) lies at (50.25, 274.75). Box edges count as inside, and without boxes
            // every difference is counted.
            const double px = (x + 0.5) / scale;
            const double py = pageHeight - (y + 0.5) / scale;
            const bool inside = std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) {
                return px >= b.x0 && px <= b.x1 && py >= b.y0 && py <= b.y1;
            });
            if (!inside) ++differing;
        }
    }
    return differing;
}

std::vector<Word> Words(const fs::path& pdf, int page) {
    const std::string p = std::to_string(page);
    ToolResult result = RunTool({"pdftotext", "-bbox", "-f", p, "-l", p, pdf.string(), "-"}, false);
    std::vector<Word> words;
    // Takes the text as printed, so characters escaped as entities stay escaped.
    static const std::regex word(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(result.output.begin(), result.output.end(), word);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        words.push_back({m[5].str(), std::stod(m[1].str()), std::stod(m[2].str()), std::stod(m[3].str()),
                         std::stod(m[4].str())});
    }
    return words;
}

std::string Stripped(const std::string& text) {
    std::string out;
    // The cast matters, since isspace is undefined for negative values, which bytes of UTF-8 text
    // can be. The form feed pdftotext puts after a page is dropped as well.
    for (char c : text)
        if (!isspace(static_cast<unsigned char>(c))) out += c;
    return out;
}

std::string PageText(const fs::path& pdf, int page, bool raw) {
    const std::string p = std::to_string(page);
    std::vector<std::string> argv{"pdftotext", "-f", p, "-l", p};
    // Raw keeps the order of the content stream instead of arranging the text by its layout.
    if (raw) argv.push_back("-raw");
    argv.push_back(pdf.string());
    argv.push_back("-");
    return RunTool(argv, false).output;
}

std::vector<std::string> CorpusFiles() {
    std::vector<std::string> files;
    std::ifstream cases(CorpusPath("cases.tsv"));
    std::string line;
    std::getline(cases, line);  // header
    while (std::getline(cases, line)) {
        if (line.empty()) continue;
        // The name is the first column; a line without a tab is taken whole.
        files.push_back(line.substr(0, line.find('\t')));
    }
    return files;
}

std::string CorpusPath(const std::string& file) {
    return std::string(CONTENT_CORPUS_DIR) + "/" + file;
}

bool OpenCorpusFile(const std::string& file, QPDF& pdf) {
    // Set before opening, since reading the file can already raise warnings.
    pdf.setSuppressWarnings(true);
    try {
        pdf.processFile(CorpusPath(file).c_str());
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace contenttest
