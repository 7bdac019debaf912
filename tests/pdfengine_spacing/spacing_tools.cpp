#include "spacing_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace spacingtest {

namespace fs = std::filesystem;

namespace {

std::string Attribute(const std::string& tag, const std::string& name) {
    const size_t at = tag.find(name + "=\"");
    if (at == std::string::npos) return {};
    const size_t start = at + name.size() + 2;
    return tag.substr(start, tag.find('"', start) - start);
}

}  // namespace

std::vector<Word> Words(const fs::path& pdf, int page) {
    const std::string p = std::to_string(page);
    const std::string html = RunTool({"pdftotext", "-bbox", "-f", p, "-l", p, pdf.string(), "-"}).output;
    std::vector<Word> words;
    for (size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
        const size_t close = html.find('>', at);
        const size_t end = html.find("</word>", close);
        const std::string tag = html.substr(at, close - at);
        words.push_back({html.substr(close + 1, end - close - 1), std::stod(Attribute(tag, "xMin")),
                         std::stod(Attribute(tag, "yMin")), std::stod(Attribute(tag, "xMax")),
                         std::stod(Attribute(tag, "yMax"))});
    }
    return words;
}

Word FindWord(const std::vector<Word>& words, const std::string& text) {
    auto found = std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == text; });
    if (found != words.end()) return *found;
    ADD_FAILURE() << "no word " << text;
    return {text, 0, 0, 0, 0};
}

GrayImage Render(const fs::path& pdf, int page, int dpi) {
    const std::string p = std::to_string(page);
    const fs::path out = pdf.parent_path() / (pdf.stem().string() + "-render");
    RunTool({"pdftoppm", "-gray", "-r", std::to_string(dpi), "-f", p, "-l", p, "-singlefile", pdf.string(),
             out.string()});
    std::ifstream in(out.string() + ".pgm", std::ios::binary);
    GrayImage image;
    std::string magic;
    int maxValue = 0;
    in >> magic >> image.width >> image.height >> maxValue;
    in.get();
    if (!in || magic != "P5" || maxValue != 255) return {};
    image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
    return image;
}

long DifferingPixels(const GrayImage& a, const GrayImage& b) {
    if (a.width != b.width || a.height != b.height)
        return static_cast<long>(std::max(a.pixels.size(), b.pixels.size()));
    long count = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) count += std::abs(int(a.pixels[i]) - int(b.pixels[i])) > 96;
    return count;
}

}  // namespace spacingtest
