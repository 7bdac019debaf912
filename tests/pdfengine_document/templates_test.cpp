// Template navigation: the forms a content draws, handles that are the same wherever a form is met, opening
// by index and by handle, and the bound on open templates that keeps cycles harmless.
#include <gtest/gtest.h>

#include "engine_handle.h"
#include "test_support.h"

namespace enginetest {
namespace {

TEST(Templates, HandlesAreTheSameWhereverTheFormIsMet) {
    ScratchFolder scratch;
    WriteSamplePdf(scratch / "sample.pdf");
    const int outer = ResourceObjectNumber(scratch / "sample.pdf", 1, "/XObject", "/Fm0");
    EngineHandle engine;
    void* inst = engine.get();
    ASSERT_TRUE(ImportDocument(inst, scratch / "sample.pdf"));

    ASSERT_NE(pdfEditPage(inst, 1), 0);
    EXPECT_EQ(pdfGetTemplCount(inst), 1);  // drawn twice, one template
    ASSERT_NE(pdfEditTemplate(inst, 0), 0);
    EXPECT_EQ(pdfGetTemplHandle(inst), outer);
    EXPECT_EQ(pdfGetTemplCount(inst), 1);  // the nested form
    ASSERT_NE(pdfEditTemplate(inst, 0), 0);
    const int32_t inner = pdfGetTemplHandle(inst);
    EXPECT_GT(inner, 0);
    EXPECT_NE(inner, outer);
    EXPECT_EQ(pdfGetTemplCount(inst), 0);
    EXPECT_NE(pdfEndTemplate(inst), 0);
    EXPECT_EQ(pdfGetTemplHandle(inst), outer);  // the parent is the open content again
    EXPECT_NE(pdfEndTemplate(inst), 0);
    EXPECT_EQ(pdfEndTemplate(inst), 0);  // only the page is left
    EXPECT_NE(pdfEndPage(inst), 0);

    ASSERT_NE(pdfEditPage(inst, 2), 0);
    ASSERT_NE(pdfEditTemplate(inst, 0), 0);
    EXPECT_EQ(pdfGetTemplHandle(inst), outer);
    EXPECT_NE(pdfEndTemplate(inst), 0);
    // By handle: on top of the page, also a form this page draws only through another one.
    ASSERT_NE(pdfEditTemplate2(inst, inner), 0);
    EXPECT_EQ(pdfGetTemplHandle(inst), inner);
    EXPECT_NE(pdfEndTemplate(inst), 0);
    EXPECT_NE(pdfEndPage(inst), 0);
    EXPECT_EQ(pdfEditTemplate2(inst, inner), 0);  // no page open
}

TEST(Templates, CyclicFormsStopAtTheNestingBound) {
    ScratchFolder scratch;
    WriteCyclicFormPdf(scratch / "cycle.pdf");
    EngineHandle engine;
    void* inst = engine.get();
    ASSERT_TRUE(ImportDocument(inst, scratch / "cycle.pdf"));
    ASSERT_NE(pdfEditPage(inst, 1), 0);
    int opened = 0;
    while (opened < 1000 && pdfGetTemplCount(inst) == 1 && pdfEditTemplate(inst, 0) != 0) ++opened;
    EXPECT_EQ(opened, 64);
    EXPECT_EQ(pdfEditTemplate2(inst, pdfGetTemplHandle(inst)), 0);
    EXPECT_NE(pdfEndPage(inst), 0);  // closes all of them
    EXPECT_EQ(pdfEndTemplate(inst), 0);
    ASSERT_NE(pdfEditPage(inst, 1), 0);
    EXPECT_NE(pdfEditTemplate(inst, 0), 0);
    EXPECT_TRUE(WriteDocument(inst, scratch / "out.pdf"));
    EXPECT_EQ(QpdfCheck(scratch / "out.pdf").exitCode, 0);
}

}  // namespace
}  // namespace enginetest
