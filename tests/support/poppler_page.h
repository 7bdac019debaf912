// What poppler's tools see on one page of a PDF: the words pdftotext -bbox places, the page's text, and a
// gray render by pdftoppm with a count of the pixels that differ between two renders.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// Words as pdftotext -bbox sees them (points, y downwards from the top), entities decoded.
struct Word {
    std::string text;
    double xMin, yMin, xMax, yMax;
};
std::vector<Word> Words(const std::filesystem::path& pdf, int page);
// The page's text as pdftotext -raw gives it.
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

}  // namespace testsupport
