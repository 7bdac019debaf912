// What the spacing tests need around the engine: a scratch folder, running a program without a shell, and
// what pdftotext and pdftoppm see in a PDF.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace spacingtest {

class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

struct ToolResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};
ToolResult RunTool(const std::vector<std::string>& argv);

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
