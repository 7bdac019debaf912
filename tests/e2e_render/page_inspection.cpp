/*
 * Runs a poppler tool as a child process for each request and parses what it prints to stdout, so
 * no temporary files are written. The image readers take the size from a binary PNM header and
 * copy the pixels behind it; the word and line readers match regular expressions against
 * pdftotext's markup and then undo its entities. A tool that exits with an error or an unusable
 * image ends in a std::runtime_error, while a page without words gives an empty result. Results
 * are not cached: a second call for the same page runs the tool again.
 */
#include "tests/e2e_render/page_inspection.h"

#include <regex>
#include <sstream>
#include <stdexcept>

#include "tests/cli/process_runner.h"

namespace e2e_render {

namespace {

// The output is returned byte for byte, since it may be binary pixel data with zero bytes in it.
std::string Run(const std::vector<std::string>& argv) {
    const ProcessResult r = RunProcess(argv);
    if (r.ExitCode != 0) throw std::runtime_error(argv[0] + " failed: " + r.Err);
    return r.Out;
}

// pdftotext writes word texts with the five XML entities.
std::string Unescape(const std::string& text) {
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}};
    std::string out;
    // One pass from left to right that never rereads its own output, so "&amp;lt;" becomes "&lt;"
    // and not "<". An ampersand that starts none of the five entities is copied as it is.
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& [entity, plain] : kEntities) {
            if (text.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
                out += plain;
                i += std::char_traits<char>::length(entity);
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

// Adds four capture groups to any pattern it is put into, so the groups behind it shift by four.
const std::string kBoxPattern =
    R"re(xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)")re";

// The box whose four numbers are the groups from `first` on.
Box BoxOf(const std::smatch& m, int first) {
    return {std::stod(m[first]), std::stod(m[first + 1]), std::stod(m[first + 2]), std::stod(m[first + 3])};
}

std::vector<std::string> PageRange(int page) {
    return {"-f", std::to_string(page), "-l", std::to_string(page)};
}

// The final "-" makes pdftotext write to stdout, where Run picks the text up.
std::vector<std::string> PdftotextArgs(const std::string& mode, const std::string& pdf, int page) {
    std::vector<std::string> args = {"/usr/bin/pdftotext", "-q", mode};
    const auto range = PageRange(page);
    args.insert(args.end(), range.begin(), range.end());
    args.insert(args.end(), {pdf, "-"});
    return args;
}

}  // namespace

GrayImage RenderPage(const std::string& pdf, int page, int dpi) {
    std::vector<std::string> args = {"/usr/bin/pdftoppm", "-q",    "-r",
                                     std::to_string(dpi), "-gray", "-singlefile"};
    const auto range = PageRange(page);
    args.insert(args.end(), range.begin(), range.end());
    args.push_back(pdf);
    const std::string pgm = Run(args);  // binary PGM on stdout: "P5 width height 255" and the pixels

    std::istringstream header(pgm);
    std::string magic;
    int maxValue = 0;
    GrayImage image;
    header >> magic >> image.Width >> image.Height >> maxValue;
    if (magic != "P5" || maxValue != 255 || image.Width <= 0 || image.Height <= 0)
        throw std::runtime_error("pdftoppm gave no 8-bit grey image of " + pdf);
    // tellg stands right behind the last digit of 255. For "P5\n612 792\n255\n" that is 14, so the
    // pixels start at 15. Skipping white space with >> instead could swallow pixels whose value
    // happens to be a white-space byte.
    const size_t start = static_cast<size_t>(header.tellg()) + 1;  // one white-space byte ends the header
    // Widened before multiplying, so the product is not computed in int.
    const size_t size = static_cast<size_t>(image.Width) * image.Height;
    if (pgm.size() < start + size) throw std::runtime_error("pdftoppm gave a short image of " + pdf);
    image.Pixels.assign(pgm.begin() + start, pgm.begin() + start + size);
    return image;
}

RgbImage RenderPageRgb(const std::string& pdf, int page, int dpi) {
    std::vector<std::string> args = {"/usr/bin/pdftoppm", "-q", "-r", std::to_string(dpi), "-singlefile"};
    const auto range = PageRange(page);
    args.insert(args.end(), range.begin(), range.end());
    args.push_back(pdf);
    const std::string ppm = Run(args);  // binary PPM on stdout: "P6 width height 255" and the pixels

    std::istringstream header(ppm);
    std::string magic;
    int maxValue = 0;
    RgbImage image;
    header >> magic >> image.Width >> image.Height >> maxValue;
    if (magic != "P6" || maxValue != 255 || image.Width <= 0 || image.Height <= 0)
        throw std::runtime_error("pdftoppm gave no 8-bit colour image of " + pdf);
    const size_t start = static_cast<size_t>(header.tellg()) + 1;
    // Three bytes a pixel: a 612 by 792 page needs 1454112.
    const size_t size = static_cast<size_t>(image.Width) * image.Height * 3;
    if (ppm.size() < start + size) throw std::runtime_error("pdftoppm gave a short image of " + pdf);
    image.Pixels.assign(ppm.begin() + start, ppm.begin() + start + size);
    return image;
}

std::vector<Word> PageWords(const std::string& pdf, int page) {
    const std::string html = Run(PdftotextArgs("-bbox", pdf, page));
    // Groups 1 to 4 are the box and 5 the text. The text can stop at the first "<" because a
    // literal one arrives as "&lt;", which is why unescaping has to wait until after the match.
    static const std::regex word("<word " + kBoxPattern + ">([^<]*)</word>");
    std::vector<Word> words;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back({Unescape((*it)[5]), BoxOf(*it, 1)});
    return words;
}

std::vector<Line> PageLines(const std::string& pdf, int page) {
    const std::string html = Run(PdftotextArgs("-bbox-layout", pdf, page));
    // The element name is group 1 here, which moves the box to 2 to 5 and the text to 6. No
    // closing tag is asked for, because a line's comes only after its words and would keep the
    // line from matching.
    static const std::regex element("<(line|word) " + kBoxPattern + ">([^<]*)");
    std::vector<Line> lines;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), element); it != std::sregex_iterator();
         ++it) {
        const std::smatch& m = *it;
        if (m[1] == "line") {
            lines.push_back({BoxOf(m, 2), {}});
        } else if (!lines.empty()) {
            // Matches come in document order, so a word belongs to the line opened last; one
            // before any line is dropped.
            lines.back().Words.push_back({Unescape(m[6]), BoxOf(m, 2)});
        }
    }
    return lines;
}

std::string PageText(const std::string& pdf, int page) {
    // This mode prints plain text, so there are no entities to undo.
    std::istringstream words(Run(PdftotextArgs("-nopgbrk", pdf, page)));
    std::string text, word;
    while (words >> word) text += (text.empty() ? "" : " ") + word;
    return text;
}

}  // namespace e2e_render
