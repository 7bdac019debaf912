// Text written back with the character and word spacing (Tc, Tw) of the record read last: a line drawn with
// spacing, removed and written again with its own text, looks and reads as before, with the document's
// own single-byte font (where Tw would also apply to code 32) and with a system font (2-byte codes, where
// Tw never applies); and the width the engine measures is the advance the viewer draws.
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <string>
#include <vector>

#include "pdflib/dynapdf.h"
#include "spacing_tools.h"

namespace {

using namespace spacingtest;
namespace fs = std::filesystem;

constexpr double kPageHeight = 200;

// A one-page PDF whose content draws with Helvetica, not embedded (the standard-14 metrics).
void WritePdf(const fs::path& file, const std::string& content) {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/F1", font);
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", fonts);
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 600 " + std::to_string(int(kPageHeight)) + "] >>"));
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
    QPDFPageDocumentHelper(pdf).addPage(page, false);
    QPDFWriter writer(pdf, file.c_str());
    writer.write();
}

Matrix Times(const Matrix& first, const Matrix& then) {
    return Matrix{first.a * then.a + first.b * then.c,          first.a * then.b + first.b * then.d,
                  first.c * then.a + first.d * then.c,          first.c * then.b + first.d * then.d,
                  first.x * then.a + first.y * then.c + then.x, first.x * then.b + first.y * then.d + then.y};
}

// An engine session on a copy of input's page 1 with the first text record read, written to output when
// it ends.
class Session {
  public:
    Session(const fs::path& input, const fs::path& output) : output_(output) {
        EXPECT_GE(pdf_.CreateNewPDFA(""), 1);
        pdf_.SetImportFlags(0x8FFFFFFE);
        EXPECT_GE(pdf_.OpenImportFileA(input.string(), 0, ""), 0);
        EXPECT_GE(pdf_.ImportPDFFile(1, 1.0, 1.0), 0);
        pdf_.CloseImportFile();
        EXPECT_TRUE(pdf_.EditPage(1));
        EXPECT_TRUE(pdf_.InitStack(stack_));
        EXPECT_TRUE(pdf_.GetPageText(stack_));
    }
    ~Session() {
        EXPECT_TRUE(pdf_.FlushPageContent(stack_));
        EXPECT_TRUE(pdf_.EndPage());
        EXPECT_TRUE(pdf_.OpenOutputFileA(output_.string()));
        EXPECT_TRUE(pdf_.CloseFile());
        pdf_.Release();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    std::u16string RecordText() const {
        std::u16string text;
        for (int32_t i = 0; i < stack_.PieceCount; ++i)
            text.append(reinterpret_cast<const char16_t*>(stack_.Pieces[i].Text),
                        static_cast<size_t>(stack_.Pieces[i].Length));
        return text;
    }
    Matrix RecordMatrix() const { return Times(stack_.TextMatrix, stack_.CTM); }
    void RemoveRecord() { EXPECT_TRUE(pdf_.ReplacePageTextA("", stack_)); }
    // The text engine's steps: the font by family, the record's colours and size.
    void Select(const std::string& family) {
        ASSERT_GE(pdf_.SetFontExA(family, 0, 10.0, true, 39), 0) << family;
        pdf_.SetFillColorSpace(stack_.FillColorSpace);
        pdf_.SetFillColor(stack_.FillColor);
        pdf_.SetTextDrawMode(static_cast<int8_t>(stack_.DrawMode));
        pdf_.ChangeFontSize(stack_.FontSize);
    }
    // Draws text at m and returns the width measured for it.
    double Write(const Matrix& m, const std::u16string& text) {
        const auto length = static_cast<int32_t>(text.size());
        EXPECT_EQ(pdf_.WriteTextMatrixExW(m, text.data(), length), 1);
        return pdf_.GetTextWidthExW(text.data(), length);
    }

  private:
    TPDF pdf_{DYNAPDF_LIBRARY};
    TPDFStack stack_{};
    fs::path output_;
};

struct SpacingCase {
    const char* family;   // what the text is written with
    const char* spacing;  // the operators that set the line's spacing
    const char* what;
};

const SpacingCase kCases[] = {
    {"Helvetica", "1.5 Tc 4 Tw", "the document's own font, single-byte codes"},
    {"Nimbus Sans", "1.5 Tc 4 Tw", "a system font, 2-byte codes"},
    {"Nimbus Sans", "1.5 Tc 4 Tw 80 Tz", "a system font, horizontally scaled"},
    {"Helvetica", "-0.4 Tc 6.5 Tw 120 Tz", "the document's font, tighter glyphs, wider words"},
};

const std::string kLine = "Spaced words in a justified line";

TEST(WrittenSpacingTest, LineWrittenBackKeepsItsLookAndWordPositions) {
    for (const SpacingCase& c : kCases) {
        SCOPED_TRACE(std::string(c.family) + ", " + c.spacing + ": " + c.what);
        ScratchDir dir;
        WritePdf(dir / "line.pdf",
                 std::string("BT /F1 18 Tf ") + c.spacing + " 30 120 Td (" + kLine + ") Tj ET");
        {
            Session session(dir / "line.pdf", dir / "out.pdf");
            const std::u16string text = session.RecordText();
            ASSERT_EQ(text, std::u16string(kLine.begin(), kLine.end()));
            session.RemoveRecord();
            session.Select(c.family);
            session.Write(session.RecordMatrix(), text);
        }
        const std::vector<Word> before = Words(dir / "line.pdf", 1), after = Words(dir / "out.pdf", 1);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(after[i].text, before[i].text);
            EXPECT_NEAR(after[i].xMin, before[i].xMin, 0.3) << before[i].text;
            EXPECT_NEAR(after[i].xMax, before[i].xMax, 0.3) << before[i].text;
        }
        const GrayImage original = Render(dir / "line.pdf", 1, 72), written = Render(dir / "out.pdf", 1, 72);
        ASSERT_GT(original.pixels.size(), 0u);
        EXPECT_LT(DifferingPixels(original, written), 12);
    }
}

// The record's text written as two runs, the second where the width measured for the first ends: the line
// reads as the original, so measuring and drawing agree, spacing included.
TEST(WrittenSpacingTest, MeasuredWidthIsTheDrawnAdvance) {
    for (const SpacingCase& c : kCases) {
        SCOPED_TRACE(std::string(c.family) + ", " + c.spacing + ": " + c.what);
        ScratchDir dir;
        WritePdf(dir / "line.pdf",
                 std::string("BT /F1 18 Tf ") + c.spacing + " 30 120 Td (" + kLine + ") Tj ET");
        {
            Session session(dir / "line.pdf", dir / "out.pdf");
            session.RemoveRecord();
            session.Select(c.family);
            Matrix m = session.RecordMatrix();
            const double width = session.Write(m, u"Spaced words in ");
            m.x += width * m.a;
            session.Write(m, u"a justified line");
        }
        const std::vector<Word> before = Words(dir / "line.pdf", 1), after = Words(dir / "out.pdf", 1);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(after[i].text, before[i].text);
            EXPECT_NEAR(after[i].xMin, before[i].xMin, 0.5) << before[i].text;
        }
    }
}

}  // namespace
