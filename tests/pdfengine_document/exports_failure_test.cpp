// Every export gives its failure value, never a crash, for a missing, stale or empty instance, and for
// arguments out of range on an open document.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine_handle.h"
#include "test_support.h"

namespace enginetest {
namespace {

// Calls the engine's exported functions with instances and arguments they must refuse, and checks
// the exact failure value. Two tables pair each call with that value; the first tests run them on
// null, deleted and document-less instances. The later tests call the exports directly: one walks
// a sample document through its states with bad arguments at each stage, one covers font
// selection, and the last checks the reason text and the error callback. In the walk the order of
// calls matters, since what fails depends on whether a page is open and a font selected.
struct Call {
    const char* name;
    // Returns double so that integer results and text widths fit one table; every int32_t is exact
    // in a double, so comparing with == is sound.
    std::function<double(void*)> run;
    // Depends on the export: some report failure as 0, others as -1.
    double failure;
};

// Calls that need a document as well as an instance, so they must fail even on a live instance
// that has none. The arguments are static because the lambdas capture nothing and run long after
// this function has returned; the one stack is shared by all calls that take it.
const std::vector<Call>& EveryInstanceCall() {
    static TPDFStack stack{};
    static const Matrix identity{1, 0, 0, 1, 0, 0};
    static const uint16_t text[] = {'a', 'b'};
    static const std::vector<Call> calls = {
        {"OpenImportFileA", [](void* i) { return pdfOpenImportFileA(i, "/nonexistent.pdf", 0, ""); }, -1},
        {"OpenImportSharedBuffer", [](void* i) { return pdfOpenImportSharedBuffer(i, nullptr, 4, 0, ""); },
         -1},
        {"ImportPDFFile", [](void* i) { return pdfImportPDFFile(i, 1, 1.0, 1.0); }, -1},
        {"HaveOpenDoc", [](void* i) { return pdfHaveOpenDoc(i); }, 0},
        {"OpenOutputFileA", [](void* i) { return pdfOpenOutputFileA(i, "/nonexistent/out.pdf"); }, 0},
        {"CloseFile", [](void* i) { return pdfCloseFile(i); }, 0},
        {"EditPage", [](void* i) { return pdfEditPage(i, 1); }, 0},
        {"EndPage", [](void* i) { return pdfEndPage(i); }, 0},
        {"ChangeLinkAnnot", [](void* i) { return pdfChangeLinkAnnot(i, 0, "https://x.example"); }, -1},
        {"InitStack", [](void* i) { return pdfInitStack(i, &stack); }, 0},
        {"GetPageText", [](void* i) { return pdfGetPageText(i, &stack); }, 0},
        {"ReplacePageTextA", [](void* i) { return pdfReplacePageTextA(i, "", &stack); }, 0},
        {"FlushPageContent", [](void* i) { return pdfFlushPageContent(i, &stack); }, 0},
        {"GetTemplCount", [](void* i) { return pdfGetTemplCount(i); }, -1},
        {"EditTemplate", [](void* i) { return pdfEditTemplate(i, 0); }, 0},
        {"GetTemplHandle", [](void* i) { return pdfGetTemplHandle(i); }, -1},
        {"EditTemplate2", [](void* i) { return pdfEditTemplate2(i, 1); }, 0},
        {"EndTemplate", [](void* i) { return pdfEndTemplate(i); }, 0},
        {"WriteTextMatrixExW", [](void* i) { return pdfWriteTextMatrixExW(i, &identity, text, 2); }, 0},
        {"GetTextWidthExW", [](void* i) { return pdfGetTextWidthExW(i, text, 2); }, 0},
        {"GetPageCount", [](void* i) { return pdfGetPageCount(i); }, -1},
        {"GetAnnotCount", [](void* i) { return pdfGetAnnotCount(i); }, -1},
        {"GetAnnotInfoA",
         [](void* i) {
             // Real output variables are passed, so the failure comes from the instance and not
             // from the arguments.
             int32_t page = 0, isLink = 0;
             char uri[8];
             return pdfGetAnnotInfoA(i, 0, &page, &isLink, uri, sizeof uri);
         },
         -1},
    };
    return calls;
}

// Calls that need an instance but no document.
const std::vector<Call>& InstanceOnlyCalls() {
    // Kept out of the other table because InstanceWithoutDocumentFails runs that one on a live
    // instance: these calls can succeed there, and DeletePDF would delete the instance in the
    // middle of the loop.
    static const std::vector<Call> calls = {
        {"DeletePDF", [](void* i) { return pdfDeletePDF(i); }, 0},
        {"CreateNewPDFA", [](void* i) { return pdfCreateNewPDFA(i, ""); }, 0},
        {"SetImportFlags", [](void* i) { return pdfSetImportFlags(i, 0x8FFFFFFE); }, 0},
        {"CloseImportFile", [](void* i) { return pdfCloseImportFile(i); }, 0},
        {"SetOnErrorProc", [](void* i) { return pdfSetOnErrorProc(i, nullptr, nullptr); }, 0},
        {"SetFontExA", [](void* i) { return pdfSetFontExA(i, "Arial", 0, 10.0, 1, 39); }, -1},
        {"SetFontA", [](void* i) { return pdfSetFontA(i, "Arial", 0, 10.0, 1, 39); }, -1},
        {"SetFillColorSpace", [](void* i) { return pdfSetFillColorSpace(i, 0); }, -1},
        {"SetFillColor", [](void* i) { return pdfSetFillColor(i, 0); }, -1},
        {"SetStrokeColorSpace", [](void* i) { return pdfSetStrokeColorSpace(i, 0); }, -1},
        {"SetStrokeColor", [](void* i) { return pdfSetStrokeColor(i, 0); }, -1},
        {"SetTextDrawMode", [](void* i) { return pdfSetTextDrawMode(i, 0); }, -1},
        {"ChangeFontSize", [](void* i) { return pdfChangeFontSize(i, 12.0); }, -1},
    };
    return calls;
}

TEST(Exports, NullAndStaleInstancesFail) {
    void* stale = pdfNewPDF();
    ASSERT_NE(stale, nullptr);
    ASSERT_NE(pdfDeletePDF(stale), 0);
    // The cast gives both list elements the type void*; a bare nullptr next to a void* would not
    // let the compiler deduce the list's type.
    for (void* inst : {static_cast<void*>(nullptr), stale}) {
        for (const std::vector<Call>* calls : {&EveryInstanceCall(), &InstanceOnlyCalls()}) {
            for (const Call& call : *calls) {
                EXPECT_EQ(call.run(inst), call.failure) << call.name << (inst ? " (stale)" : " (null)");
            }
        }
    }
}

// A thread keeps the instance it used last at hand: once that instance is deleted, by this thread or by
// another, every call with it fails all the same, and an instance made after it (perhaps at its address)
// works.
TEST(Exports, InstanceUsedUntilItsDeletionFailsAfterIt) {
    for (const bool deletedElsewhere : {false, true}) {
        void* inst = pdfNewPDF();
        ASSERT_NE(inst, nullptr);
        // Makes this thread use the instance before it is deleted, which is the situation under
        // test.
        ASSERT_EQ(pdfCreateNewPDFA(inst, ""), 1);
        if (deletedElsewhere) {
            // Joined at once, so the deletion is complete before this thread calls with the old
            // pointer.
            std::thread([inst] { EXPECT_NE(pdfDeletePDF(inst), 0); }).join();
        } else {
            ASSERT_NE(pdfDeletePDF(inst), 0);
        }
        for (const std::vector<Call>* calls : {&EveryInstanceCall(), &InstanceOnlyCalls()}) {
            for (const Call& call : *calls) {
                EXPECT_EQ(call.run(inst), call.failure)
                    << call.name << (deletedElsewhere ? " (elsewhere)" : "");
            }
        }
        // Made after the failing calls and deleted at the end of each round, so both ways of
        // deletion are followed by a fresh instance that has to work.
        EngineHandle next;
        EXPECT_EQ(pdfCreateNewPDFA(next.get(), ""), 1);
    }
}

TEST(Exports, InstanceWithoutDocumentFails) {
    EngineHandle engine;
    for (const Call& call : EveryInstanceCall()) {
        EXPECT_EQ(call.run(engine.get()), call.failure) << call.name;
    }
}

// Goes through the states in order: no page open, page 1 open without a font, font selected, page
// ended. Moving a line to another stage can change the reason it fails, and so what it tests.
TEST(Exports, ArgumentsOutOfRangeFail) {
    ScratchFolder scratch;
    WriteSamplePdf(scratch / "sample.pdf");
    EngineHandle engine;
    void* inst = engine.get();
    ASSERT_TRUE(ImportDocument(inst, scratch / "sample.pdf"));
    TPDFStack stack{};
    const Matrix identity{1, 0, 0, 1, 0, 0};
    const uint16_t text[] = {'a'};
    TPDFFontInfo info{};

    // Pages count from 1 and the sample has 2, so 0 and 3 are the nearest values outside the
    // range.
    EXPECT_EQ(pdfEditPage(inst, 0), 0);
    EXPECT_EQ(pdfEditPage(inst, 3), 0);
    EXPECT_EQ(pdfEditPage(inst, -7), 0);
    EXPECT_EQ(pdfWriteTextMatrixExW(inst, &identity, text, 1), 0);  // no page open
    ASSERT_NE(pdfEditPage(inst, 1), 0);
    EXPECT_EQ(pdfInitStack(inst, nullptr), 0);
    EXPECT_EQ(pdfGetPageText(inst, nullptr), 0);
    EXPECT_EQ(pdfReplacePageTextA(inst, "new text", &stack), 0);  // only removal is supported
    EXPECT_EQ(pdfReplacePageTextA(inst, nullptr, &stack), 0);
    EXPECT_EQ(pdfEditTemplate(inst, -1), 0);
    EXPECT_EQ(pdfEditTemplate(inst, 1000), 0);
    // This export takes an object number where pdfEditTemplate takes an index. The last of these
    // checks passes the number of the font /F1, looked up in the sample file, to show that naming
    // an object is not enough: it has to be a form.
    EXPECT_EQ(pdfEditTemplate2(inst, -5), 0);
    EXPECT_EQ(pdfEditTemplate2(inst, 0), 0);
    EXPECT_EQ(pdfEditTemplate2(inst, 1000000), 0);
    EXPECT_EQ(pdfEditTemplate2(inst, ResourceObjectNumber(scratch / "sample.pdf", 1, "/Font", "/F1")), 0)
        << "an object that is no form";
    EXPECT_EQ(pdfGetTemplHandle(inst), -1);  // only the page is open
    EXPECT_EQ(pdfEndTemplate(inst), 0);
    EXPECT_LT(pdfChangeLinkAnnot(inst, 99, "https://x.example"), 0);
    EXPECT_LT(pdfChangeLinkAnnot(inst, 0, nullptr), 0);
    // The null outputs are not what fails here: the same call with annotation 2 succeeds on the
    // next line.
    EXPECT_LT(pdfGetAnnotInfoA(inst, 99, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(pdfGetAnnotInfoA(inst, 2, nullptr, nullptr, nullptr, 0), 28);  // null outputs are skipped

    // Writing state: unknown families and bad values.
    EXPECT_LT(pdfSetFontExA(inst, "", 0, 10.0, 1, 39), 0);
    EXPECT_LT(pdfSetFontExA(inst, "No Such Family Xq", 0, 10.0, 1, 39), 0);
    EXPECT_LT(pdfSetFontExA(inst, nullptr, 0, 10.0, 1, 39), 0);
    EXPECT_LT(pdfSetFontA(inst, "Arial", 9, 10.0, 1, 39), 0);
    EXPECT_LT(pdfSetFillColorSpace(inst, 5), 0);
    EXPECT_LT(pdfSetStrokeColorSpace(inst, -1), 0);
    EXPECT_LT(pdfSetTextDrawMode(inst, 8), 0);
    // NaN compares false with every number, so a check such as "size <= 0" alone would let it
    // through.
    EXPECT_LT(pdfChangeFontSize(inst, std::numeric_limits<double>::quiet_NaN()), 0);
    // Page, matrix and text are all valid at this point, which leaves the missing font as the
    // cause.
    EXPECT_EQ(pdfWriteTextMatrixExW(inst, &identity, text, 1), 0);  // no font selected yet
    EXPECT_EQ(pdfGetTextWidthExW(inst, text, 1), 0.0);
    // From here on a font is selected, so each failure below comes from the argument itself.
    ASSERT_GE(pdfSetFontA(inst, "Arial", 0, 10.0, 1, 39), 0);
    EXPECT_EQ(pdfWriteTextMatrixExW(inst, nullptr, text, 1), 0);
    EXPECT_EQ(pdfWriteTextMatrixExW(inst, &identity, text, -1), 0);
    // Null text fails when there is a unit to read from it, as with length 1 here; with length 0
    // on the next line it is accepted.
    EXPECT_EQ(pdfWriteTextMatrixExW(inst, &identity, nullptr, 1), 0);
    EXPECT_NE(pdfWriteTextMatrixExW(inst, &identity, nullptr, 0), 0);  // nothing to draw is no failure
    EXPECT_EQ(pdfGetTextWidthExW(inst, text, 0), 0.0);
    EXPECT_EQ(pdfGetTextWidthExW(inst, nullptr, 1), 0.0);
    EXPECT_NE(pdfEndPage(inst), 0);
    EXPECT_EQ(pdfEndPage(inst), 0);  // no page open any more

    // Font handles: 0 is never used, unknown ones fail, and a null record fails.
    EXPECT_EQ(fntGetFont(0, &info), 0);
    EXPECT_EQ(fntGetFont(-3, &info), 0);
    // The largest int32_t, far beyond any handle given out here; a lookup without an upper bound
    // would read out of range.
    EXPECT_EQ(fntGetFont(0x7fffffff, &info), 0);
    EXPECT_EQ(fntGetFont(1, nullptr), 0);
}

// "Arial" and "Courier New" always give a font (the set-up installs metric-compatible families), and so
// does any family through the last-resort match; pdfSetFontExA only takes families that exist.
TEST(Exports, FontSelection) {
    // No document is created in this test: choosing a font and measuring text work on the bare
    // instance.
    EngineHandle engine;
    // "Caf\xE9" is Windows-1252 text, not UTF-8: it must still reach fontconfig as a name it can take.
    for (const char* family : {"Arial", "Courier New", "No Such Family Xq", "Caf\xE9 Sans"}) {
        // Each family has to give a font in all four styles, which makes 16 selections.
        for (int32_t style = 0; style <= 3; ++style) {
            EXPECT_GE(pdfSetFontA(engine.get(), family, style, 10.0, 1, 39), 0) << family << " " << style;
        }
    }
    EXPECT_GE(pdfSetFontExA(engine.get(), "Arial", 2, 10.0, 1, 39), 0);
    const uint16_t text[] = {'W', 'i'};
    // Success is 0 for this export and failure is negative, unlike the exports that return 0 when
    // they fail.
    ASSERT_EQ(pdfChangeFontSize(engine.get(), 20.0), 0);
    double width = pdfGetTextWidthExW(engine.get(), text, 2);
    EXPECT_GT(width, 0.0);
    ASSERT_EQ(pdfChangeFontSize(engine.get(), 10.0), 0);
    // A width of 24 at size 20 has to be 12 at size 10. The comparison allows a few units of
    // rounding in the last place.
    EXPECT_DOUBLE_EQ(pdfGetTextWidthExW(engine.get(), text, 2), width / 2);  // scales with the size
}

}  // namespace
}  // namespace enginetest

namespace enginetest {
namespace {

// Collects what the error callback receives. The messages are copied into strings, so the test
// does not depend on how long the engine keeps its own text.
struct ReportedError {
    std::vector<std::string> messages;
};

// Gets back the pointer registered with pdfSetOnErrorProc. Casting away const is allowed because
// the object behind it, a local of the test, is not const. Every failure is expected to arrive
// with the same code and type.
int32_t RecordError(const void* data, int32_t errCode, const char* message, int32_t errType) {
    EXPECT_EQ(errCode, -1);
    EXPECT_EQ(errType, 1);
    static_cast<ReportedError*>(const_cast<void*>(data))->messages.push_back(message);
    return 0;
}

}  // namespace

// Each failure leaves its reason for pdfGetLastErrorA (until the next call) and reaches the error callback.
TEST(Exports, FailuresGiveTheirReasonAndCallTheErrorCallback) {
    ScratchFolder scratch;
    WriteSamplePdf(scratch / "sample.pdf");
    EngineHandle engine;
    void* inst = engine.get();
    ReportedError reported;
    ASSERT_NE(pdfSetOnErrorProc(inst, &reported, &RecordError), 0);
    const std::string missing = (scratch / "missing.pdf").string();
    const std::string folder = scratch.path().string();

    EXPECT_LT(pdfOpenImportFileA(inst, missing.c_str(), 0, ""), 0);
    // Wrapped in std::string so that the text is compared and not the pointer.
    EXPECT_EQ(std::string(pdfGetLastErrorA(inst)), missing + ": No such file or directory");
    EXPECT_EQ(std::string(pdfGetLastErrorA(inst)), missing + ": No such file or directory")
        << "asking keeps it";
    EXPECT_LT(pdfOpenImportFileA(inst, folder.c_str(), 0, ""), 0);
    EXPECT_EQ(std::string(pdfGetLastErrorA(inst)), folder + ": is a folder, not a file");

    ASSERT_TRUE(ImportDocument(inst, scratch / "sample.pdf"));
    EXPECT_EQ(std::string(pdfGetLastErrorA(inst)), "") << "a call that succeeds clears it";
    EXPECT_EQ(pdfEditPage(inst, 7), 0);
    EXPECT_EQ(std::string(pdfGetLastErrorA(inst)), "there is no page 7: the document has 2 pages");
    ASSERT_NE(pdfEditPage(inst, 1), 0);
    EXPECT_EQ(pdfIsContentReadWhole(inst), 1);
    EXPECT_LT(pdfChangeLinkAnnot(inst, 99, "https://x.example"), 0);
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with". The
    // number of annotations at the end of the message is left open.
    EXPECT_EQ(std::string(pdfGetLastErrorA(inst)).rfind("there is no annotation 99: the document has ", 0),
              0u);
    EXPECT_NE(pdfEndPage(inst), 0);
    // With no page open the answer is -1, and this counts as a failure that reaches the callback.
    EXPECT_EQ(pdfIsContentReadWhole(inst), -1);
    const std::string output = (scratch / "no-folder" / "out.pdf").string();
    EXPECT_EQ(pdfOpenOutputFileA(inst, output.c_str()), 0);
    EXPECT_EQ(std::string(pdfGetLastErrorA(inst)),
              output + ": the folder " + (scratch / "no-folder").string() + " does not exist");

    // The six are the missing file, the folder, page 7, annotation 99, the content query without a
    // page, and the output in a missing folder. Asking for the last error adds none.
    EXPECT_EQ(reported.messages.size(), 6u);
    EXPECT_EQ(reported.messages.front(), missing + ": No such file or directory");
    // The local receiver is declared after the engine handle and so destroyed before it; with the
    // callback removed, deleting the instance cannot reach it.
    ASSERT_NE(pdfSetOnErrorProc(inst, nullptr, nullptr), 0);
    EXPECT_EQ(pdfEditPage(inst, 9), 0);
    EXPECT_EQ(reported.messages.size(), 6u) << "no callback after it was taken away";
    // A null instance gives an empty string, not a null pointer, so the result can be turned into
    // a std::string without a check.
    EXPECT_EQ(std::string(pdfGetLastErrorA(nullptr)), "");
}

}  // namespace enginetest
