// Reads one page of a PDF through poppler's tools: its pixels (pdftoppm, grey levels) and its words
// and lines with their boxes (pdftotext -bbox / -bbox-layout), in points from the page's top left corner.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2e_render {

struct GrayImage {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;  // row by row, 0 = black
    int At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

struct RgbImage {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;  // row by row, three bytes (red, green, blue) a pixel
    const std::uint8_t* At(int x, int y) const { return &Pixels[(static_cast<size_t>(y) * Width + x) * 3]; }
};

struct Box {
    double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
};

struct Word {
    std::string Text;
    Box Bounds;
};

struct Line {
    Box Bounds;
    std::vector<Word> Words;  // in pdftotext's reading order
};

// The page rendered in grey at the given resolution (pixels per inch).
GrayImage RenderPage(const std::string& pdf, int page, int dpi);

// The same in colour.
RgbImage RenderPageRgb(const std::string& pdf, int page, int dpi);

// Every word of the page, as pdftotext -bbox lists them.
std::vector<Word> PageWords(const std::string& pdf, int page);

// The lines of the page, as pdftotext -bbox-layout groups the words.
std::vector<Line> PageLines(const std::string& pdf, int page);

// The page's text in pdftotext's reading order (by position on the page, not by the order of the content
// stream), every run of white space read as one space.
std::string PageText(const std::string& pdf, int page);

}  // namespace e2e_render
