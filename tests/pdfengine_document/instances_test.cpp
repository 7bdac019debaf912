// Instances are independent: two of them rebranding at once in two threads, and font handles that live as
// long as the instance that handed them out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine_handle.h"
#include "test_support.h"

namespace enginetest {
namespace {

namespace fs = std::filesystem;

// What one rebranding does with the document imported into inst: links, reading every record of a page and
// its templates, writing text, then the output. Returns an empty string or what failed.
std::string RebrandImported(void* inst, const fs::path& output, const std::string& url) {
    for (int32_t page = 1; page <= pdfGetPageCount(inst); ++page) {
        if (pdfEditPage(inst, page) == 0) return "page";
        for (int32_t handle = 0; handle < pdfGetAnnotCount(inst); ++handle) {
            int32_t annotPage = 0, isLink = 0;
            pdfGetAnnotInfoA(inst, handle, &annotPage, &isLink, nullptr, 0);
            if (annotPage == page && isLink && pdfChangeLinkAnnot(inst, handle, url.c_str()) != 0)
                return "link";
        }
        TPDFStack stack{};
        if (pdfInitStack(inst, &stack) == 0) return "stack";
        while (pdfGetPageText(inst, &stack) != 0) {
        }
        if (pdfSetFontA(inst, "Arial", 0, 10.0, 1, 39) < 0) return "font";
        const Matrix at{12, 0, 0, 12, 72, 100};
        const std::u16string text = u"Rebranded";
        pdfWriteTextMatrixExW(inst, &at, reinterpret_cast<const uint16_t*>(text.data()),
                              static_cast<int32_t>(text.size()));
        if (pdfFlushPageContent(inst, &stack) == 0) return "flush";
        if (pdfEndPage(inst) == 0) return "end page";
    }
    if (!WriteDocument(inst, output)) return "write";
    return "";
}

std::string Rebrand(const fs::path& input, const fs::path& output, const std::string& url) {
    EngineHandle engine;
    if (!ImportDocument(engine.get(), input)) return "import";
    return RebrandImported(engine.get(), output, url);
}

// The same from bytes in memory: copied by the engine, or read where they are.
std::string RebrandBytes(const std::string& bytes, bool shared, const fs::path& output,
                         const std::string& url) {
    EngineHandle engine;
    void* inst = engine.get();
    const auto size = static_cast<uint32_t>(bytes.size());
    const int32_t opened = shared ? pdfOpenImportSharedBuffer(inst, bytes.data(), size, 0, "")
                                  : pdfOpenImportBuffer(inst, bytes.data(), size, 0, "");
    if (pdfCreateNewPDFA(inst, "") == 0 || opened < 0 || pdfImportPDFFile(inst, 1, 1.0, 1.0) < 0 ||
        pdfCloseImportFile(inst) == 0)
        return "import";
    return RebrandImported(inst, output, url);
}

TEST(Instances, TwoThreadsRebrandAtOnce) {
    ScratchFolder scratch;
    WriteSamplePdf(scratch / "sample.pdf");
    std::vector<std::string> failures(2);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5 && failures[t].empty(); ++round) {
                failures[t] = Rebrand(scratch / "sample.pdf", scratch / ("out" + std::to_string(t) + ".pdf"),
                                      "https://thread" + std::to_string(t) + ".example/");
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(failures[t], "") << "thread " << t;
        fs::path output = scratch / ("out" + std::to_string(t) + ".pdf");
        EXPECT_EQ(QpdfCheck(output).exitCode, 0);
        DocumentSummary summary = Summarize(output);
        ASSERT_EQ(summary.annotationsByPage.size(), 2u);
        EXPECT_EQ(summary.annotationsByPage[1][0].uri, "https://thread" + std::to_string(t) + ".example/");
    }
}

// Rows of a batch read the one checked copy of the document where it is, all at once: each writes exactly
// what it writes from a copy of its own, and the shared bytes stay as they were.
TEST(Instances, ThreadsReadOneSharedBufferAtOnce) {
    ScratchFolder scratch;
    WriteSamplePdf(scratch / "sample.pdf");
    const std::string bytes = testsupport::ReadBytes(scratch / "sample.pdf");
    constexpr int kThreads = 4;
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            failures[t] = RebrandBytes(bytes, true, scratch / ("shared" + std::to_string(t) + ".pdf"),
                                       "https://thread" + std::to_string(t) + ".example/");
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(bytes, testsupport::ReadBytes(scratch / "sample.pdf"));
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(failures[t], "") << "thread " << t;
        const std::string url = "https://thread" + std::to_string(t) + ".example/";
        ASSERT_EQ(RebrandBytes(bytes, false, scratch / "copied.pdf", url), "");
        const fs::path shared = scratch / ("shared" + std::to_string(t) + ".pdf");
        EXPECT_EQ(QpdfCheck(shared).exitCode, 0);
        EXPECT_EQ(testsupport::ReadBytes(shared), testsupport::ReadBytes(scratch / "copied.pdf")) << t;
    }
}

// The first record's font handle on page of a fresh document in inst.
int32_t FirstFontHandle(void* inst, int32_t page) {
    if (pdfEditPage(inst, page) == 0) return 0;
    TPDFStack stack{};
    int32_t handle = 0;
    if (pdfInitStack(inst, &stack) != 0 && pdfGetPageText(inst, &stack) != 0) handle = stack.FontHandle;
    pdfEndPage(inst);
    return handle;
}

TEST(Instances, FontHandlesLiveAsLongAsTheirInstance) {
    ScratchFolder scratch;
    WriteSamplePdf(scratch / "sample.pdf");
    EngineHandle first;
    EngineHandle second;
    ASSERT_TRUE(ImportDocument(first.get(), scratch / "sample.pdf"));
    ASSERT_TRUE(ImportDocument(second.get(), scratch / "sample.pdf"));
    const int32_t handle = FirstFontHandle(first.get(), 1);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(FirstFontHandle(first.get(), 2), handle);  // one font object, one handle
    const int32_t other = FirstFontHandle(second.get(), 1);
    ASSERT_GT(other, 0);
    EXPECT_NE(other, handle);  // unique in the process

    TPDFFontInfo info{};
    ASSERT_NE(fntGetFont(handle, &info), 0);
    ASSERT_NE(info.BaseFont, nullptr);
    EXPECT_STREQ(info.BaseFont, "Helvetica");
    EXPECT_EQ(info.ItalicAngle, 0.0f);

    ASSERT_NE(first.Delete(), 0);
    EXPECT_EQ(fntGetFont(handle, &info), 0);
    ASSERT_NE(fntGetFont(other, &info), 0);
    EXPECT_STREQ(info.BaseFont, "Helvetica");
}

}  // namespace
}  // namespace enginetest
