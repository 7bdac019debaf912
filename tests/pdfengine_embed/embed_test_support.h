// Helpers of the font writing tests: scratch folders, running the independent checkers, and one-page PDFs
// whose text is written through EmbeddedFonts the way the content editor writes it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "pdfengine/writing/system_fonts.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_folder.h"

namespace embedtest {

// The shared helpers, under this namespace.
using testsupport::RunTool;
using testsupport::ScratchFolder;
using testsupport::ToolResult;

// One run of text: laid out in face and drawn at size from (x, y), or, when it follows the previous run,
// from wherever the viewer's own advances for that run ended.
struct TextRun {
    pdfengine::FaceId face;
    std::u16string text;
    double x;
    double y;
    double size;
    bool followsPrevious = false;
};

// Writes a one-page (A4) PDF drawing the runs, each glyph with the face LayoutText chose for it, the fonts
// embedded with EmbeddedFonts. Within a run and onto a following run only the font changes (Tf), never the
// position: where each glyph lands is the viewer's reading of /W. False when Finalize reports a failure.
bool WriteTextPdf(const std::filesystem::path& file, const std::vector<TextRun>& runs);

// One row of pdffonts' table.
struct FontRow {
    std::string name;
    std::string type;  // e.g. "CID TrueType", "CID Type 0C"
    bool embedded = false;
    bool subset = false;
    bool toUnicode = false;
};
std::vector<FontRow> ListFonts(const std::filesystem::path& file);

// A word as poppler's text extraction sees it (pdftotext -bbox), in PDF user space (y up).
struct Word {
    std::string text;  // UTF-8
    double xMin;
    double xMax;
    double yMin;
    double yMax;
};
std::vector<Word> ExtractWords(const std::filesystem::path& file);

// The page rendered by pdftoppm in gray at 72 dpi (one pixel per point) and what pdftoppm said.
struct GrayPage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
    std::string messages;
    // Dark pixels inside a box given in PDF user space.
    int InkIn(double xMin, double yMin, double xMax, double yMax) const;
};
GrayPage RenderGray(const std::filesystem::path& file);

std::string Utf8(std::u16string_view text);

}  // namespace embedtest
