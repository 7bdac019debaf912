// Helpers of the document-font tests: a scratch folder per test and what the independent tools (pdffonts,
// pdftotext, pdftoppm) see in a PDF.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"
#include "tests/support/utf_text.h"

namespace docfontstest {

// The shared scratch folder, under this namespace.
using testsupport::ScratchFolder;

// The font names pdffonts lists for a page (subset prefixes included).
std::vector<std::string> FontNames(const std::filesystem::path& pdf, int page);

// Words as pdftotext -bbox sees them (points, y downwards from the top).
struct Word {
    std::string text;
    double xMin, yMin, xMax, yMax;
};
std::vector<Word> Words(const std::filesystem::path& pdf, int page);
std::string PageText(const std::filesystem::path& pdf, int page);

// A page rendered by pdftoppm in gray.
struct GrayImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};
GrayImage Render(const std::filesystem::path& pdf, int page, int dpi);
// Pixels whose gray values differ by more than 96 (of 255); images of different sizes differ everywhere.
long DifferingPixels(const GrayImage& a, const GrayImage& b);

using testsupport::Utf16;
using testsupport::Utf8;

}  // namespace docfontstest
