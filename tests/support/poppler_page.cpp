/*
 * Runs poppler's command-line tools on one page and turns what they print into words, text or
 * pixels. Stderr is left out of each run, since its messages would mix with the output parsed
 * here. Words cuts the bbox markup apart with plain string searches through Attribute and
 * Unescape, while Render reads a binary PGM image from the captured output.
 */
#include "tests/support/poppler_page.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "tests/support/run_program.h"

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// Gives an empty string when the tag lacks the attribute; std::stod in Words then throws.
std::string Attribute(const std::string& tag, const std::string& name) {
    const size_t at = tag.find(name + "=\"");
    if (at == std::string::npos) return {};
    const size_t start = at + name.size() + 2;
    return tag.substr(start, tag.find('"', start) - start);
}

std::string Unescape(std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}};
    for (const auto& [entity, plain] : entities) {
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::string(entity).size(), plain);
    }
    return text;
}

}  // namespace

// Output without any word element, as when the tool did not start, gives an empty list.
std::vector<Word> Words(const fs::path& pdf, int page) {
    const std::string p = std::to_string(page);
    const std::string html =
        RunTool({"pdftotext", "-bbox", "-f", p, "-l", p, pdf.string(), "-"}, false).output;
    std::vector<Word> words;
    for (size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
        const size_t close = html.find('>', at);
        const size_t end = html.find("</word>", close);
        const std::string tag = html.substr(at, close - at);
        words.push_back({Unescape(html.substr(close + 1, end - close - 1)), std::stod(Attribute(tag, "xMin")),
                         std::stod(Attribute(tag, "yMin")), std::stod(Attribute(tag, "xMax")),
                         std::stod(Attribute(tag, "yMax"))});
    }
    return words;
}

std::string PageText(const fs::path& pdf, int page) {
    const std::string p = std::to_string(page);
    return RunTool({"pdftotext", "-raw", "-f", p, "-l", p, pdf.string(), "-"}, false).output;
}

GrayImage Render(const fs::path& pdf, int page, int dpi) {
    const std::string p = std::to_string(page);
    const std::string pgm =
        RunTool({"pdftoppm", "-gray", "-r", std::to_string(dpi), "-f", p, "-l", p, pdf.string()}, false)
            .output;
    GrayImage image;
    std::istringstream in(pgm);
    std::string magic;
    int maxValue = 0;
    in >> magic >> image.width >> image.height >> maxValue;
    // Exactly one white space byte ends the header; skipping more could swallow first pixels whose
    // values look like white space.
    in.get();
    // A failed run ends here as an empty 0 x 0 image.
    if (magic != "P5" || maxValue != 255) return {};
    image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
    return image;
}

// Images of different sizes give the larger pixel count, and two empty images give 0, so a caller
// that needs a real comparison checks the width first.
long DifferingPixels(const GrayImage& a, const GrayImage& b) {
    if (a.width != b.width || a.height != b.height)
        return static_cast<long>(std::max(a.pixels.size(), b.pixels.size()));
    long count = 0;
    // Grays 200 and 104 differ by 96 and do not count; 200 and 103 do.
    for (size_t i = 0; i < a.pixels.size(); ++i) count += std::abs(int(a.pixels[i]) - int(b.pixels[i])) > 96;
    return count;
}

}  // namespace testsupport
