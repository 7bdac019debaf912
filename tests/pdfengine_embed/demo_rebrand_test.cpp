// The demo package rebranded by velmora: replacements that follow each other on one line (the footer's
// company, then its web address, read back through the text written for the first), and replacement text
// in the faces of the text it replaces.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "embed_test_support.h"

namespace {

using namespace embedtest;

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

TEST(DemoRebrand, FooterReplacementsOnOneLineAndFacesKept) {
    const std::filesystem::path samples = SAMPLES_DIR;
    if (!std::filesystem::exists(samples / "file.dat")) GTEST_SKIP() << "no demo package in samples/";
    ScratchFolder scratch;
    const auto out = scratch / "rebranded.pdf";
    const ToolResult run = RunTool({VELMORA_BIN, "rebrand", "--package", samples.string(), "--output",
                                    out.string(), "--set", "Brightfield Media=Northgate Digital Studio",
                                    "--set", "www.brightfield-media.example.com=www.northgate.example.net"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const ToolResult check = RunTool({"qpdf", "--check", out.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;

    const ToolResult text = RunTool({"pdftotext", "-q", "-enc", "UTF-8", out.string(), "-"});
    ASSERT_EQ(text.exitCode, 0) << text.output;
    EXPECT_EQ(Occurrences(text.output, "Brightfield Media"), 0u);
    EXPECT_EQ(Occurrences(text.output, "brightfield-media.example.com"), 0u);
    const ToolResult pages = RunTool({"qpdf", "--show-npages", out.string()});
    ASSERT_EQ(pages.exitCode, 0) << pages.output;
    const ToolResult original =
        RunTool({"pdftotext", "-q", "-enc", "UTF-8", (samples / "file.dat").string(), "-"});
    EXPECT_EQ(Occurrences(original.output, "Brightfield Media | www.brightfield-media.example.com"),
              size_t(std::stoi(pages.output)));
    EXPECT_EQ(Occurrences(text.output, "Northgate Digital Studio | www.northgate.example.net"),
              size_t(std::stoi(pages.output)));

    // Replacement text is drawn in the fonts of the text it replaces (whether the document's own or system
    // fonts embedded for it): no font program comes in that the original does not use, such as the sans
    // fallback that an unresolved serif italic would get.
    std::set<std::string> originalPrograms;
    for (const FontRow& font : ListFonts(samples / "file.dat")) {
        originalPrograms.insert(font.name.substr(font.name.find('+') + 1));
    }
    for (const FontRow& font : ListFonts(out)) {
        const std::string program = font.name.substr(font.name.find('+') + 1);
        EXPECT_TRUE(originalPrograms.count(program)) << program;
    }
}

}  // namespace
