/*
 * Runs a real TPDF and CPDFEditText against the library at FAKE_PDF_LIBRARY and turns what that
 * library recorded into short strings a test can compare. SetUp fetches the library's FakeState
 * through its own handle, so the test and the engine work on one shared state: the test fills in
 * the script, the engine reads it through TPDF, and the readers here look at the log, removals and
 * writes left behind. The page is laid out afresh from those on every request, since the scripted
 * records themselves stay unchanged by a replacement.
 */
#include "tests/textedit/fake_pdf_harness.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "textedit/matrix.h"

// A negative width is a marker, not a measure: the readers of the piece then use its length times
// the default character width.
FakePiece Piece(const std::u16string& text, float advance, float width) {
    return FakePiece{advance, text, width};
}

FakeRecord Record(double x, double y, std::vector<FakePiece> pieces) {
    FakeRecord record;
    record.TextMatrix = Matrix{12, 0, 0, 12, x, y};
    record.Pieces = std::move(pieces);
    return record;
}

FakeRecord Record(double x, double y, const std::u16string& text) {
    return Record(x, y, {Piece(text)});
}

// Holds for text without advances at the default width: 12 x 0.5 = 6 units a character, so "Tom"
// from 0 ends at 18.
double EndOf(double x, const std::u16string& text) {
    return x + 6.0 * static_cast<double>(text.size());
}

void FakePdfTest::SetUp() {
    // The test's own reference keeps the library (and its state) loaded while TPDF loads and unloads it.
    library_ = dlopen(FAKE_PDF_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    auto stateOf = reinterpret_cast<FakeState* (*)()>(dlsym(library_, "fakeState"));
    ASSERT_NE(stateOf, nullptr);
    state_ = stateOf();
    state_->Reset();
    // Entered after the reset, so the reset cannot drop it; fntGetFont fails for a handle that is
    // not in this map.
    state_->Fonts[1] = FakeFont{};
    pdf_ = std::make_unique<TPDF>(FAKE_PDF_LIBRARY);
    engine_ = std::make_unique<CPDFEditText>(*pdf_);
}

// Takes things down in reverse order of SetUp, because the engine was built on *pdf_ and state_
// points into the library. googletest calls this even after a failed ASSERT in SetUp, hence the
// null checks.
void FakePdfTest::TearDown() {
    engine_.reset();
    if (pdf_) pdf_->Release();
    pdf_.reset();
    if (library_) dlclose(library_);
}

// A match over records 2 to 3 on the page, at piece 1, character 4, and first in its run, reads
// "2-3:1/4*".
std::vector<std::string> FakePdfTest::MatchList() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < engine_->Matches.Count; ++i) {
        const TextMatch& m = engine_->Matches.Get(i);
        std::string text;
        if (m.Template != -1) text += std::to_string(m.Template) + ":";
        text += std::to_string(m.FirstRecord) + "-" + std::to_string(m.LastRecord) + ":" +
                std::to_string(m.PieceIndex) + "/" + std::to_string(m.CharIndex);
        if (m.FirstInRun) text += "*";
        out.push_back(text);
    }
    return out;
}

namespace {

struct Glyph {
    double x0, x1, y;
    char16_t ch;
};

// The offset and charWidth are in text space and m takes them to the page: with [12 0 0 12 100
// 50], offset 0.5 and width 0.5, the glyph runs from x 106 to 112 at y 50.
void AddGlyphs(std::vector<Glyph>& glyphs, const Matrix& m, double offset, const std::u16string& text,
               double charWidth) {
    for (char16_t ch : text) {
        double x0 = offset, y0 = 0.0, x1 = offset + charWidth, y1 = 0.0;
        TransformPoint(m, x0, y0);
        TransformPoint(m, x1, y1);
        glyphs.push_back(Glyph{x0, x1, y0, ch});
        offset += charWidth;
    }
}

// Writes one byte per UTF-16 unit, so positions in the result match the text; other non-ASCII
// characters cannot be told apart.
void AppendChar(std::string& out, char16_t ch) {
    if (ch == 0x00A0) {
        out += '_';
    } else if (ch == 0x00AD) {
        out += '^';
    } else if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else {
        out += '?';
    }
}

}  // namespace

std::vector<std::string> FakePdfTest::Lines(int32_t content) const {
    std::vector<Glyph> glyphs;
    FakeContent* source = state_->Content(content);
    if (source == nullptr) return {};
    for (int32_t r = 0; r < static_cast<int32_t>(source->Records.size()); ++r) {
        const FakeRecord& record = source->Records[r];
        int32_t keep = static_cast<int32_t>(record.Pieces.size());
        for (const FakeRemoval& removal : state_->Removals) {
            // Cut is the first piece taken away and the smallest one wins: cuts 2 and 1 on a
            // record of three pieces leave only piece 0.
            if (removal.Content == content && removal.Record == r) keep = std::min(keep, removal.Cut);
        }
        const Matrix m = MatrixMultiply(record.CTM, record.TextMatrix);
        double offset = 0.0;
        for (int32_t k = 0; k < keep; ++k) {
            const FakePiece& piece = record.Pieces[k];
            const double width =
                piece.Width >= 0 ? piece.Width : piece.Text.size() * state_->DefaultCharWidth;
            // A positive advance moves the piece left, a negative one right: -0.5 at scale 12
            // opens 6 page units.
            offset -= piece.Advance;
            // The check avoids dividing by zero; an empty piece adds no glyph, but its width still
            // moves the offset.
            AddGlyphs(glyphs, m, offset, piece.Text, piece.Text.empty() ? 0.0 : width / piece.Text.size());
            offset += width;
        }
    }
    for (const FakeWrite& write : state_->Writes) {
        // The matrix of a write is used as it was passed, with no record's CTM multiplied in.
        if (write.Content == content) AddGlyphs(glyphs, write.M, 0.0, write.Text, write.CharWidth);
    }

    // Keys are thousandths of a unit, so rounding noise in y does not split a line; the descending
    // order puts the highest y first.
    std::map<long long, std::vector<Glyph>, std::greater<>> baselines;
    for (const Glyph& g : glyphs) baselines[std::llround(g.y * 1000.0)].push_back(g);
    std::vector<std::string> lines;
    for (auto& [key, line] : baselines) {
        // Glyphs starting at the same x keep their order of insertion, kept text before written
        // text, so the result is repeatable.
        std::stable_sort(line.begin(), line.end(),
                         [](const Glyph& a, const Glyph& b) { return a.x0 < b.x0; });
        std::string text;
        for (size_t i = 0; i < line.size(); ++i) {
            if (i > 0) {
                const double gap = line[i].x0 - line[i - 1].x1;
                if (std::fabs(gap) > 0.05) {
                    char buffer[32];
                    std::snprintf(buffer, sizeof buffer, "[%.1f]", gap);
                    text += buffer;
                }
            }
            AppendChar(text, line[i].ch);
        }
        lines.push_back(text);
    }
    return lines;
}

// Names are those given to Log, without the export's prefix: "InitStack", or "GetFont" for
// fntGetFont.
std::vector<FakeCall> FakePdfTest::CallsNamed(const std::string& name) const {
    std::vector<FakeCall> out;
    for (const FakeCall& call : state_->Calls) {
        if (call.Name == name) out.push_back(call);
    }
    return out;
}

std::string FakePdfTest::CallNames() const {
    std::string out;
    for (const FakeCall& call : state_->Calls) {
        if (!out.empty()) out += ' ';
        out += call.Name;
    }
    return out;
}

std::string FakePdfTest::CallLog() const {
    std::ostringstream out;
    for (const FakeCall& call : state_->Calls) {
        out << "[" << call.Content << "] " << call.Name;
        for (double arg : call.Args) out << ' ' << arg;
        if (!call.Str.empty()) out << " \"" << call.Str << '"';
        if (!call.Text.empty()) {
            std::string text;
            for (char16_t ch : call.Text) AppendChar(text, ch);
            out << " '" << text << "'";
        }
        out << '\n';
    }
    return out.str();
}

std::string FakePdfTest::FindAndReplace(const std::u16string& search, const std::u16string& replacement,
                                        int32_t expectedMatches) {
    const int32_t found = engine_->FindPattern(search);
    // Does not stop on a wrong count, so the resulting page is still returned and shows up in the
    // test's own comparison.
    EXPECT_EQ(found, expectedMatches);
    engine_->ReplacePattern(replacement);
    std::string joined;
    // Reads the page alone; text rewritten inside a template has to be read with Lines(handle).
    for (const std::string& line : Lines()) {
        if (!joined.empty()) joined += " | ";
        joined += line;
    }
    return joined;
}
