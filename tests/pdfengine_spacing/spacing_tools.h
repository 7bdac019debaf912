// What the spacing tests need around the engine: what pdftotext and pdftoppm see in a PDF (scratch folders
// and running programs come from the shared test support).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/scratch_folder.h"

namespace spacingtest {

using ScratchDir = testsupport::ScratchFolder;
using testsupport::RunTool;
using testsupport::ToolResult;

// Words as pdftotext -bbox sees them (points, y downwards from the top of the page).
struct Word {
    std::string text;
    double xMin, yMin, xMax, yMax;
};
std::vector<Word> Words(const std::filesystem::path& pdf, int page);
// The first word with this text; fails the test (and gives an empty word) when there is none.
Word FindWord(const std::vector<Word>& words, const std::string& text);

// A page rendered by pdftoppm in gray.
struct GrayImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};
GrayImage Render(const std::filesystem::path& pdf, int page, int dpi);
// Pixels whose gray values differ by more than 96 (of 255); images of different sizes differ everywhere.
long DifferingPixels(const GrayImage& a, const GrayImage& b);

}  // namespace spacingtest
