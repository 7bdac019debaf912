// The file a document is opened from: checked against its digest before it is parsed, read while the
// document lives, and never written from once it was changed in place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dynapdf/dynapdf_exports.h"
#include "engine_handle.h"
#include "test_support.h"

namespace {

using namespace enginetest;
namespace fs = std::filesystem;

std::string Md5Of(const fs::path& file) {
    const ToolResult sum = RunTool({"md5sum", file.string()});
    EXPECT_EQ(sum.exitCode, 0) << sum.output;
    return sum.output.substr(0, 32);
}

std::string TextOf(const fs::path& file) {
    const ToolResult text = RunTool({"pdftotext", file.string(), "-"});
    EXPECT_EQ(text.exitCode, 0) << text.output;
    return text.output;
}

// A sample made a while ago, as a package's file is: a change now gives it another modification time.
fs::path OldSample(const ScratchFolder& scratch, const std::string& name) {
    const fs::path file = scratch / name;
    WriteSamplePdf(file);
    const struct timespec anHourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, file.c_str(), anHourAgo, 0), 0);
    return file;
}

std::vector<std::string> FileNamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SourceFile, OpensOnlyTheFileWithTheExpectedDigest) {
    ScratchFolder scratch;
    const fs::path input = OldSample(scratch, "sample.pdf");
    const std::string digest = Md5Of(input);
    std::string upper = digest;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    std::string other = digest;
    other[0] = other[0] == '0' ? '1' : '0';
    // The digest is checked while the file is opened: a file that is not the one expected fails as such,
    // whatever else is wrong with it.
    const fs::path notAPdf = scratch / "not-a-pdf.pdf";
    WriteBytes(notAPdf, "no PDF at all\n");
    const struct {
        const char* name;
        fs::path path;
        std::string md5;
        int32_t result;
    } cases[] = {
        {"exact digest", input, digest, 0},
        {"upper-case digest", input, upper, -2},
        {"another digest", input, other, -2},
        {"digest with a line break", input, digest + "\n", -2},
        {"no digest", input, "", -1},
        {"missing file", scratch / "absent.pdf", digest, -1},
        {"no PDF, another digest", notAPdf, digest, -2},
        {"no PDF, its own digest", notAPdf, Md5Of(notAPdf), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHandle engine;
        ASSERT_NE(pdfCreateNewPDFA(engine.get(), ""), 0);
        EXPECT_EQ(pdfOpenImportFileCheckedA(engine.get(), c.path.c_str(), c.md5.c_str(), 0, ""), c.result);
        EXPECT_EQ(pdfImportPDFFile(engine.get(), 1, 1.0, 1.0), c.result == 0 ? 2 : -1);
    }
}

// What happens to the file between opening and writing: renamed, deleted or replaced at its path, the
// document is written as opened; changed in place, nothing is written and nothing is left behind.
TEST(SourceFile, TheDocumentIsWrittenAsOpenedOrNotAtAll) {
    const struct {
        const char* name;
        std::function<void(const fs::path& input, const ScratchFolder&)> change;
        bool written;
    } cases[] = {
        {"unchanged", [](const fs::path&, const ScratchFolder&) {}, true},
        {"deleted", [](const fs::path& input, const ScratchFolder&) { fs::remove(input); }, true},
        {"replaced by another file",
         [](const fs::path& input, const ScratchFolder& scratch) {
             WriteBytes(scratch / "other.pdf", "%PDF-1.4\nnot the document\n");
             fs::rename(scratch / "other.pdf", input);
         },
         true},
        {"rewritten in place",
         [](const fs::path& input, const ScratchFolder&) {
             const std::string bytes = ReadBytes(input);
             const int fd = ::open(input.c_str(), O_WRONLY);
             ASSERT_GE(fd, 0);
             EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
             ::close(fd);
         },
         false},
        {"truncated", [](const fs::path& input, const ScratchFolder&) { fs::resize_file(input, 100); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        const fs::path input = OldSample(scratch, "sample.pdf");
        const std::string text = TextOf(input);
        const fs::path output = scratch / "out.pdf";
        EngineHandle engine;
        ASSERT_NE(pdfCreateNewPDFA(engine.get(), ""), 0);
        ASSERT_EQ(pdfOpenImportFileCheckedA(engine.get(), input.c_str(), Md5Of(input).c_str(), 0, ""), 0);
        ASSERT_EQ(pdfImportPDFFile(engine.get(), 1, 1.0, 1.0), 2);
        c.change(input, scratch);
        ASSERT_NE(pdfOpenOutputFileA(engine.get(), output.c_str()), 0);
        EXPECT_EQ(pdfCloseFile(engine.get()) != 0, c.written);
        if (c.written) {
            EXPECT_EQ(QpdfCheck(output).exitCode, 0);
            EXPECT_EQ(TextOf(output), text);
        } else {
            EXPECT_FALSE(fs::exists(output));
            EXPECT_NE(std::string(pdfGetLastErrorA(engine.get())).find("was changed while it was open"),
                      std::string::npos);
        }
        const std::vector<std::string> names = FileNamesIn(scratch.path());
        EXPECT_TRUE(std::none_of(names.begin(), names.end(), [](const std::string& name) {
            return name != "sample.pdf" && name != "out.pdf";
        })) << "a temporary file was left";
    }
}

// The copy may replace the very file it is made from.
TEST(SourceFile, TheOutputMayReplaceItsOwnInput) {
    ScratchFolder scratch;
    const fs::path input = OldSample(scratch, "sample.pdf");
    const std::string text = TextOf(input);
    EngineHandle engine;
    ASSERT_TRUE(ImportDocument(engine.get(), input));
    ASSERT_TRUE(WriteDocument(engine.get(), input));
    EXPECT_EQ(QpdfCheck(input).exitCode, 0);
    EXPECT_EQ(TextOf(input), text);
    EXPECT_EQ(FileNamesIn(scratch.path()), std::vector<std::string>{"sample.pdf"});
}

}  // namespace
