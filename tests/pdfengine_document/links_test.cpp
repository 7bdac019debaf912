// Link annotations through the binding: handle numbering, changing a link to a URI, read back by qpdf.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine_handle.h"
#include "pdflib/dynapdf.h"
#include "test_support.h"

namespace enginetest {
namespace {

namespace fs = std::filesystem;

// The run's sequence, through the binding.
bool ImportThroughBinding(TPDF& pdf, const fs::path& input) {
    return pdf.CreateNewPDFA("") != 0 && pdf.SetImportFlags(0x8FFFFFFE) != 0 &&
           pdf.OpenImportFileA(input.string(), 0, "") >= 0 && pdf.ImportPDFFile(1, 1.0, 1.0) >= 0 &&
           pdf.CloseImportFile();
}

TEST(Links, HandlesNumberEveryDictionaryEntryPageByPage) {
    ScratchFolder scratch;
    WriteSamplePdf(scratch / "sample.pdf");
    TPDF pdf(DYNAPDF_PATH);
    ASSERT_TRUE(ImportThroughBinding(pdf, scratch / "sample.pdf"));
    ASSERT_EQ(pdf.GetAnnotCount(), 4);  // the null entry on page 1 is no annotation
    struct Expected {
        int32_t page;
        bool isLink;
        std::string uri;
    };
    const Expected expected[] = {
        {1, true, ""}, {1, false, ""}, {2, true, "https://vendor.example/start"}, {2, true, ""}};
    for (int32_t handle = 0; handle < 4; ++handle) {
        TPDF::AnnotInfo info;
        ASSERT_TRUE(pdf.GetAnnotInfo(handle, info)) << handle;
        EXPECT_EQ(info.page, expected[handle].page) << handle;
        EXPECT_EQ(info.isLink, expected[handle].isLink) << handle;
        EXPECT_EQ(info.uri, expected[handle].uri) << handle;
    }
    TPDF::AnnotInfo info;
    EXPECT_FALSE(pdf.GetAnnotInfo(4, info));
    EXPECT_FALSE(pdf.GetAnnotInfo(-1, info));
}

TEST(Links, ChangedLinksReadBackAsTheNewAddress) {
    ScratchFolder scratch;
    WriteSamplePdf(scratch / "sample.pdf");
    // Parentheses, backslashes and bytes outside ASCII must survive as the very same bytes.
    const std::string tricky = "https://user.example/a(b)\\c?q=\xC3\xA9&r=)(\\\\ \x01\xFF";
    const std::string plain = "https://user.example/other";
    {
        TPDF pdf(DYNAPDF_PATH);
        ASSERT_TRUE(ImportThroughBinding(pdf, scratch / "sample.pdf"));
        ASSERT_TRUE(pdf.EditPage(1));
        EXPECT_EQ(pdf.ChangeLinkAnnot(0, tricky), 0);  // a link with a destination
        EXPECT_LT(pdf.ChangeLinkAnnot(1, plain), 0);   // a text note is no link
        EXPECT_LT(pdf.ChangeLinkAnnot(4, plain), 0);   // out of range
        EXPECT_LT(pdf.ChangeLinkAnnot(-1, plain), 0);
        EXPECT_TRUE(pdf.EndPage());
        ASSERT_TRUE(pdf.EditPage(2));
        EXPECT_EQ(pdf.ChangeLinkAnnot(3, plain), 0);  // a direct link with a GoTo action
        EXPECT_TRUE(pdf.EndPage());
        ASSERT_TRUE(pdf.OpenOutputFileA((scratch / "out.pdf").string()));
        ASSERT_TRUE(pdf.CloseFile());
        pdf.Release();
    }
    EXPECT_EQ(QpdfCheck(scratch / "out.pdf").exitCode, 0);
    DocumentSummary summary = Summarize(scratch / "out.pdf");
    ASSERT_EQ(summary.annotationsByPage.size(), 2u);
    EXPECT_EQ(summary.annotationsByPage[0],
              (std::vector<AnnotationSummary>{{"/Link", tricky, false}, {"/Text", "", false}}));
    EXPECT_EQ(summary.annotationsByPage[1],
              (std::vector<AnnotationSummary>{{"/Link", "https://vendor.example/start", false},
                                              {"/Link", plain, false}}));
    // poppler reads the same addresses.
    ToolResult urls = RunTool({"pdfinfo", "-url", (scratch / "out.pdf").string()});
    EXPECT_NE(urls.output.find("https://user.example/a(b)\\c?q="), std::string::npos) << urls.output;
    EXPECT_NE(urls.output.find(plain), std::string::npos) << urls.output;
}

}  // namespace
}  // namespace enginetest
