/*
 * Runs pdffonts on one page and takes the first blank-separated field of each table row as a font
 * name, in the tool's order and with repeats kept.
 */
#include "docfonts_test_support.h"

#include <sstream>

#include "tests/support/run_program.h"

namespace docfontstest {

namespace fs = std::filesystem;

std::vector<std::string> FontNames(const fs::path& pdf, int page) {
    const std::string p = std::to_string(page);
    std::istringstream lines(
        testsupport::RunTool({"pdffonts", "-f", p, "-l", p, pdf.string()}, false).output);
    std::vector<std::string> names;
    std::string line;
    // Drops pdffonts' two heading lines; shorter output gives an empty list.
    for (int skip = 0; skip < 2 && std::getline(lines, line); ++skip) {
    }
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name;
        if (fields >> name) names.push_back(name);
    }
    return names;
}

}  // namespace docfontstest
