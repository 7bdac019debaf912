// Test fixture over the scripted library: a real TPDF bound to libfakepdf.so, an engine on it, builders for
// records, and readers of what the engine did (call log, the page as it would show after a rewrite).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pdflib/dynapdf.h"
#include "tests/textedit/fake_pdf_control.h"
#include "textedit/pdf_edit_text.h"

// A piece of `text` after the displacement `advance`; width Length x 0.5 unless given.
FakePiece Piece(const std::u16string& text, float advance = 0.0f, float width = -1.0f);

// A record on the baseline y starting at x, drawn with TextMatrix [12 0 0 12 x y], identity CTM and
// SpaceWidth 0.25 (so the space threshold is 1.5 page units and the half-space limit -0.125).
FakeRecord Record(double x, double y, std::vector<FakePiece> pieces);
FakeRecord Record(double x, double y, const std::u16string& text);

// Page-space x where a record of `text` starting at x ends (each character 6 page units wide).
double EndOf(double x, const std::u16string& text);

class FakePdfTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    FakeState& Script() const { return *state_; }
    CPDFEditText& Engine() { return *engine_; }

    // The match records of the last search as "first-last:piece/char", with "*" for FirstInRun and the
    // template handle in front when not the page ("7:0-0:0/0").
    std::vector<std::string> MatchList();

    // The content as it would show after the rewrite: one string per baseline, top first, the characters
    // in x order; a gap or overlap of more than 0.05 page units between neighbours shows as "[1.6]" or
    // "[-3.0]". No-break space shows as "_", soft hyphen as "^".
    std::vector<std::string> Lines(int32_t content = -1) const;

    // Calls of the given export name, and the sequence of all call names (joined by spaces).
    std::vector<FakeCall> CallsNamed(const std::string& name) const;
    std::string CallNames() const;
    std::string CallLog() const;  // the whole log, one call a line, for failure messages

    std::string FindAndReplace(const std::u16string& search, const std::u16string& replacement,
                               int32_t expectedMatches);

  private:
    void* library_ = nullptr;
    FakeState* state_ = nullptr;
    std::unique_ptr<TPDF> pdf_;
    std::unique_ptr<CPDFEditText> engine_;
};
