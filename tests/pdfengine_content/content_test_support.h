// Helpers of the content editor tests: small PDFs built with qpdf, font providers (a stub font with widths
// that are easy to add up, and the engine's real decoding), and the independent checkers (qpdf --check,
// pdftotext, pdftoppm).
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <vector>

#include "pdfengine/content/content_editor.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/utf_text.h"

namespace contenttest {

// The shared helpers, under this namespace.
using testsupport::RunTool;
using testsupport::ScratchFolder;
using testsupport::ToolResult;

// Each byte one code whose text is the byte (Latin-1); width 0.5, the space 0.25 (and word spacing).
class StubFont : public pdfengine::DecodedFont {
  public:
    void Decode(std::string_view bytes, std::vector<pdfengine::DecodedGlyph>& out) const override;
    double SpaceWidth() const override { return 0.25; }
    bool Vertical() const override { return false; }
    const std::string& BaseFont() const override { return name_; }
    uint32_t Flags() const override { return 0; }
    float ItalicAngle() const override { return 0; }
    int32_t FontKind() const override { return 0; }

  private:
    std::string name_ = "Stub";
};

// Gives every font dictionary the stub font (or the engine's real decoding), with the object number as
// its handle.
class TestFontProvider : public pdfengine::FontProvider {
  public:
    explicit TestFontProvider(bool realDecoding) : real_(realDecoding) {}
    std::pair<std::shared_ptr<const pdfengine::DecodedFont>, int32_t> FontFor(
        QPDFObjectHandle fontDict) override;
    int calls = 0;

  private:
    bool real_;
    std::map<QPDFObjGen, std::shared_ptr<const pdfengine::DecodedFont>> cache_;
};

// A document being built: pages with given content and resources (dictionary text, may use "F1"-style
// names registered with AddObject).
class TestPdf {
  public:
    TestPdf();
    QPDF& pdf() { return *pdf_; }
    // An indirect object parsed from text; refs written as {name} are replaced by earlier objects.
    QPDFObjectHandle AddObject(const std::string& name, const std::string& text);
    QPDFObjectHandle AddStream(const std::string& name, const std::string& dictText, const std::string& data);
    QPDFObjectHandle AddPage(const std::string& content, const std::string& resources);
    // A page whose /Contents is an array of the given streams.
    QPDFObjectHandle AddPageWithStreams(const std::vector<QPDFObjectHandle>& streams,
                                        const std::string& resources);
    std::string Expand(const std::string& text) const;
    void Write(const std::filesystem::path& file);
    QPDFObjectHandle Page(int index) { return pdf_->getAllPages().at(static_cast<size_t>(index)); }

  private:
    std::unique_ptr<QPDF> pdf_;
    std::map<std::string, QPDFObjectHandle> objects_;
};

// A Courier font with explicit widths (600 for every code), so every renderer places glyphs as we do.
inline const char* kCourierDict =
    "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /FirstChar 32 /LastChar 126 /Widths [ "
    "600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 "
    "600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 "
    "600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 "
    "600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 ] >>";
// Helvetica-like proportional widths given explicitly, for the same reason.
std::string ProportionalFontDict();

// The text records of a content, read through a ContentEditor.
struct ReadRecord {
    TPDFStack stack{};
    std::vector<TPDFPiece> pieces;
    std::vector<std::u16string> texts;
    std::u16string Text() const;
};
std::vector<ReadRecord> ReadAll(pdfengine::ContentEditor& editor);

using testsupport::Utf16;
using testsupport::Utf8;

// A page rendered by pdftoppm in gray at 144 dpi.
struct GrayImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};
GrayImage Render(const std::filesystem::path& pdf, int page);

// A box in page space (points, y up).
struct Box {
    double x0, y0, x1, y1;
};
// The page-space box of a record's glyphs from text-space offset `from` to its end, from its own geometry,
// with a margin in points.
Box RecordBox(const TPDFStack& record, double from, double margin);
// Pixels that differ outside every box (page height in points to turn page space into pixels).
int DifferingPixelsOutside(const GrayImage& before, const GrayImage& after, const std::vector<Box>& boxes,
                           double pageHeight);

// Words as pdftotext -bbox sees them; y grows downwards from the top of the page.
struct Word {
    std::string text;
    double xMin, yMin, xMax, yMax;
};
std::vector<Word> Words(const std::filesystem::path& pdf, int page);
// text without its white space.
std::string Stripped(const std::string& text);
std::string PageText(const std::filesystem::path& pdf, int page, bool raw);

// The PDFs of tests/corpus, as cases.tsv names them, and the path of one of them.
std::vector<std::string> CorpusFiles();
std::string CorpusPath(const std::string& file);
// Opens a corpus file into pdf, warnings suppressed; false for a file that needs a password.
bool OpenCorpusFile(const std::string& file, QPDF& pdf);

}  // namespace contenttest
