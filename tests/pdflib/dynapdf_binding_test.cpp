// The binding's loading, counting, lookup and argument passing, against stand-in engine libraries that
// record what reaches them (stub_library.c).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pdflib/dynapdf.h"
#include "platform/app_error.h"
#include "tests/pdflib/stub_probe.h"

extern "C" {
// Defined in the test program and not in a stub, so the counts can still be read after a stub has
// been unloaded. C linkage keeps the name unmangled for the stubs, which are written in C.
StubProbe stub_probe;
}

namespace {

// Only AppError is caught; another exception leaves the helper and fails the test. The text for
// the quiet case differs from every engine message, so a call that should raise and does not fails
// the comparison, and a test can also expect it outright.
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const AppError& e) {
        return e.what();
    }
    return "(nothing raised)";
}

// Whether the library file is mapped in the process now (without loading it).
bool IsLoaded(const char* path) {
    // RTLD_NOLOAD gives a handle only for a library that is already mapped, but that handle adds a
    // reference. Without the dlclose below, asking the question would itself keep the library
    // loaded and spoil later checks for unloading.
    void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

class BindingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The instance count is shared by the whole process, so an object left over from one test
        // would shift the expected numbers of the next. A fatal failure in SetUp keeps the test
        // body from running on such a count.
        ASSERT_EQ(TPDF::InstanceCount(), 0) << "an earlier test left a live object";
        // Loads and unloads are compared as exact numbers, which holds only if they start at zero
        // in every test.
        std::memset(&stub_probe, 0, sizeof stub_probe);
    }
};

TEST_F(BindingTest, DefaultLibraryNameIsThePlatformsEngineFile) {
    EXPECT_STREQ(TPDF::DefaultLibraryName, "libdynapdf.so");
}

TEST_F(BindingTest, AbsentLibraryRaisesAndCountsNothing) {
    EXPECT_EQ(MessageOf([] { TPDF pdf("/nonexistent/folder/libdynapdf.so"); }),
              "Error: Cannot find libdynapdf.so");
    // The message names the engine file whatever name was passed.
    EXPECT_EQ(MessageOf([] { TPDF pdf("/nonexistent/other.so"); }), "Error: Cannot find libdynapdf.so");
    EXPECT_EQ(TPDF::InstanceCount(), 0);
    // The file was not found, so no library code ran; together with the count of 0 this shows that
    // a failed construction leaves nothing behind.
    EXPECT_EQ(stub_probe.loads, 0);
}

// The library is loaded when the count goes from 0 to 1 and unloaded when it returns to 0. Here
// the count runs 1, 2, 1, 0, and then 1 again for the third object, which therefore causes the
// second load.
TEST_F(BindingTest, LiveObjectsShareOneLoadReleasedByTheLast) {
    auto first = std::make_unique<TPDF>(STUB_FULL_PATH);
    auto second = std::make_unique<TPDF>(STUB_FULL_PATH);
    EXPECT_EQ(stub_probe.loads, 1);
    EXPECT_EQ(TPDF::InstanceCount(), 2);

    first->Release();
    EXPECT_EQ(TPDF::InstanceCount(), 1);
    EXPECT_EQ(stub_probe.unloads, 0);
    // Releasing one object must not take the function addresses away from the other.
    second->EditPage(1);  // the survivor still reaches the library
    EXPECT_STREQ(stub_probe.lastCall, "pdfEditPage");

    second->Release();
    EXPECT_EQ(TPDF::InstanceCount(), 0);
    EXPECT_EQ(stub_probe.unloads, 1);
    // The unload count comes from the stub; this asks the system loader whether the file is really
    // gone.
    EXPECT_FALSE(IsLoaded(STUB_FULL_PATH));

    TPDF third(STUB_FULL_PATH);
    EXPECT_EQ(stub_probe.loads, 2);
}

TEST_F(BindingTest, ConstructReleaseConstructLoadsAndReleasesTwice) {
    // The objects do not overlap, so the count falls back to 0 after each round and the next one
    // has to load again: two loads and two unloads.
    for (int round = 0; round < 2; ++round) {
        TPDF pdf(STUB_FULL_PATH);  // the destructor releases
    }
    EXPECT_EQ(stub_probe.loads, 2);
    EXPECT_EQ(stub_probe.unloads, 2);
}

// Release works once per object. Were the second call or the destructor to count down as well, the
// count would pass below 0 and the next construction would no longer see itself as the first.
TEST_F(BindingTest, ReleaseTwiceAndDestructionAfterReleaseDoNothing) {
    {
        TPDF pdf(STUB_FULL_PATH);
        pdf.Release();
        pdf.Release();
        EXPECT_EQ(TPDF::InstanceCount(), 0);
    }
    EXPECT_EQ(TPDF::InstanceCount(), 0);
    EXPECT_EQ(stub_probe.unloads, 1);
}

// Exports needed by single methods are looked up when called, so construction succeeds without
// pdfEditTemplate. Three calls show that the error comes back each time and that a failed lookup
// is not later taken for a usable address.
TEST_F(BindingTest, MissingExportFailsOnlyItsMethodAtEveryCall) {
    TPDF pdf(STUB_NOEDITTEMPLATE_PATH);
    for (int call = 0; call < 3; ++call) {
        EXPECT_EQ(MessageOf([&] { pdf.EditTemplate(0); }), "Error loading function: \"pdfEditTemplate\"");
    }
    // The stub hands this value back as its result: 1 is true for EditTemplate2 and a count of one
    // for GetTemplCount.
    stub_probe.result = 1;
    EXPECT_TRUE(pdf.EditTemplate2(7));
    EXPECT_EQ(stub_probe.lastInts[0], 7);
    EXPECT_EQ(pdf.GetTemplCount(), 1);
    pdf.Release();
    EXPECT_EQ(stub_probe.unloads, 1);
}

// Constructions that fail after counting themselves: the count is restored and the module released.
TEST_F(BindingTest, FailedInstanceCreationIsUndone) {
    struct Case {
        const char* library;
        const char* message;
    };
    const Case cases[] = {
        {STUB_NULLINSTANCE_PATH, "Out of memory!"},
        {STUB_NONEWPDF_PATH, "Error loading function: pdfNewPDF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        // SetUp clears the probe once per test, but each library in the loop is expected to show
        // exactly one load and one unload.
        std::memset(&stub_probe, 0, sizeof stub_probe);
        EXPECT_EQ(MessageOf([&] { TPDF pdf(c.library); }), c.message);
        EXPECT_EQ(TPDF::InstanceCount(), 0);
        // One load and one unload show that the failure came after the library had been opened,
        // and that the constructor closed it itself; no destructor runs for an object whose
        // constructor threw.
        EXPECT_EQ(stub_probe.loads, 1);
        EXPECT_EQ(stub_probe.unloads, 1);
        EXPECT_FALSE(IsLoaded(c.library));
    }
}

// Release failures: raised after the decrement; the module stays loaded, so the next construction at
// count 0 loads (and counts) afresh and works.
TEST_F(BindingTest, FailedInstanceDeletionKeepsTheModule) {
    struct Case {
        const char* library;
        const char* message;
    };
    const Case cases[] = {
        {STUB_DELETEFAILS_PATH, "Cannot delete PDF instance!"},  // 0x100: false in the low 8 bits
        {STUB_NODELETEPDF_PATH, "Error loading function: pdfDeletePDF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        std::memset(&stub_probe, 0, sizeof stub_probe);
        {
            TPDF pdf(c.library);
            EXPECT_EQ(MessageOf([&] { pdf.Release(); }), c.message);
            EXPECT_EQ(TPDF::InstanceCount(), 0);
            // The object counts as released although the deletion failed. A retry neither raises
            // nor lowers the count again, which also holds for the destructor at the end of this
            // block.
            EXPECT_EQ(MessageOf([&] { pdf.Release(); }), "(nothing raised)") << "released once only";
        }
        EXPECT_EQ(TPDF::InstanceCount(), 0);
        EXPECT_EQ(stub_probe.unloads, 0);
        // The opposite of a normal release: the count is 0, yet the library is still mapped.
        EXPECT_TRUE(IsLoaded(c.library));

        TPDF again(c.library);
        EXPECT_EQ(TPDF::InstanceCount(), 1);
        // A result read through the new object proves that its functions work after the failed
        // release of the one before.
        stub_probe.result = 3;
        EXPECT_EQ(again.GetPageCount(), 3);
        // The destructor swallows the same failure.
    }
    EXPECT_EQ(TPDF::InstanceCount(), 0);
}

// The engine takes C strings, so an empty string has to arrive as a pointer to a zero byte and not
// as null.
TEST_F(BindingTest, ByteTextReachesTheLibraryZeroTerminatedAndNeverNull) {
    TPDF pdf(STUB_FULL_PATH);
    pdf.CreateNewPDFA("");
    EXPECT_STREQ(stub_probe.lastCall, "pdfCreateNewPDFA");
    EXPECT_EQ(stub_probe.lastTextWasNull, 0);
    EXPECT_STREQ(stub_probe.lastText, "");

    pdf.OpenImportFileA("", 0, "");
    EXPECT_EQ(stub_probe.lastTextWasNull, 0);

    // The byte 0xE9 alone is not valid UTF-8; it must arrive as it is, since the binding passes
    // bytes on without converting them.
    pdf.ChangeLinkAnnot(4, std::string("https://b.example/\xE9"));
    EXPECT_EQ(stub_probe.lastInts[0], 4);
    EXPECT_STREQ(stub_probe.lastText, "https://b.example/\xE9");
}

TEST_F(BindingTest, EightBitParametersAreWidenedWithTheirSign) {
    TPDF pdf(STUB_FULL_PATH);
    // Negative values are the telling ones: widened without the sign, -1 would reach the library
    // as 255.
    for (int8_t value : {int8_t{-1}, int8_t{-128}, int8_t{127}, int8_t{39}}) {
        SCOPED_TRACE(static_cast<int>(value));
        pdf.OpenImportFileA("f", value, "");
        EXPECT_EQ(stub_probe.lastInts[0], value);
        pdf.SetFontA("Arial", 2, 10.0, true, value);
        // The probe numbers integer arguments apart from doubles, so the size of 10.0 takes no
        // place: the style is at 0, the flag at 1 and this value at 2.
        EXPECT_EQ(stub_probe.lastInts[2], value);
        pdf.SetTextDrawMode(value);
        EXPECT_EQ(stub_probe.lastInts[0], value);
    }
}

// Two kinds of boolean come back from the engine. 0x100 tells them apart: its low 8 bits are 0, so
// it is false as a bool, but true where all 32 bits count. 0x1FF has bits set in the low byte and
// is true for both.
TEST_F(BindingTest, BoolResultsCountTheLowEightBitsAndBool32ResultsAnyBit) {
    TPDF pdf(STUB_FULL_PATH);
    TPDFStack stack{};
    TPDFFontInfo info{};
    struct Case {
        int32_t returned;
        bool asBool;
        bool asBool32;
    };
    for (const Case& c : {Case{0, false, false}, Case{1, true, true}, Case{0x100, false, true},
                          Case{0x1FF, true, true}, Case{-1, true, true}}) {
        SCOPED_TRACE(c.returned);
        stub_probe.result = c.returned;
        EXPECT_EQ(pdf.EditPage(1), c.asBool);
        EXPECT_EQ(pdf.GetPageText(stack), c.asBool);
        EXPECT_EQ(pdf.HaveOpenDoc(), c.asBool);
        EXPECT_EQ(pdf.CloseFile(), c.asBool32);
        EXPECT_EQ(pdf.GetFont(5, info), c.asBool32);
        EXPECT_EQ(pdf.ImportPDFFile(1, 1.0, 1.0), c.returned) << "int32 results come back unchanged";
    }
}

// Every method reaches its own export, with the object's instance first and its arguments in order.
TEST_F(BindingTest, EachMethodCallsItsExportWithTheInstance) {
    TPDF pdf(STUB_FULL_PATH);
    TPDFStack stack{};
    TPDFFontInfo info{};
    const Matrix m{2, 0, 0, 2, 30, 40};
    struct Case {
        const char* exportName;
        std::function<void()> call;
        // The integer arguments expected in the probe, in order. An empty list leaves them
        // unchecked; a stack passed by reference is expected as 1, a null pointer as 0.
        std::vector<int32_t> ints;
    };
    const std::vector<Case> cases = {
        {"pdfCreateNewPDFA", [&] { pdf.CreateNewPDFA("out"); }, {}},
        {"pdfSetImportFlags", [&] { pdf.SetImportFlags(0x8FFFFFFE); }, {static_cast<int32_t>(0x8FFFFFFE)}},
        {"pdfOpenImportFileA", [&] { pdf.OpenImportFileA("in", 0, ""); }, {0}},
        {"pdfImportPDFFile", [&] { pdf.ImportPDFFile(1, 1.0, 1.0); }, {1}},
        {"pdfCloseImportFile", [&] { pdf.CloseImportFile(); }, {}},
        {"pdfEditPage", [&] { pdf.EditPage(12); }, {12}},
        {"pdfChangeLinkAnnot", [&] { pdf.ChangeLinkAnnot(3, "u"); }, {3}},
        {"pdfEndPage", [&] { pdf.EndPage(); }, {}},
        {"pdfHaveOpenDoc", [&] { pdf.HaveOpenDoc(); }, {}},
        {"pdfSetOnErrorProc", [&] { pdf.SetOnErrorProc(nullptr, nullptr); }, {0, 0}},
        {"pdfOpenOutputFileA", [&] { pdf.OpenOutputFileA("o.pdf"); }, {}},
        {"pdfCloseFile", [&] { pdf.CloseFile(); }, {}},
        {"pdfInitStack", [&] { pdf.InitStack(stack); }, {1}},
        {"pdfGetPageText", [&] { pdf.GetPageText(stack); }, {1}},
        {"pdfReplacePageTextA", [&] { pdf.ReplacePageTextA("", stack); }, {1}},
        {"pdfFlushPageContent", [&] { pdf.FlushPageContent(stack); }, {1}},
        {"pdfGetTemplCount", [&] { pdf.GetTemplCount(); }, {}},
        {"pdfEditTemplate", [&] { pdf.EditTemplate(2); }, {2}},
        {"pdfGetTemplHandle", [&] { pdf.GetTemplHandle(); }, {}},
        {"pdfEditTemplate2", [&] { pdf.EditTemplate2(77); }, {77}},
        {"pdfEndTemplate", [&] { pdf.EndTemplate(); }, {}},
        {"pdfSetFontExA", [&] { pdf.SetFontExA("Arial", 1, 10.0, true, 39); }, {1, 1, 39}},
        {"pdfSetFontA", [&] { pdf.SetFontA("Courier New", 0, 10.0, false, 39); }, {0, 0, 39}},
        {"pdfSetFillColorSpace", [&] { pdf.SetFillColorSpace(1); }, {1}},
        {"pdfSetFillColor", [&] { pdf.SetFillColor(0x00FF8040); }, {0x00FF8040}},
        {"pdfSetStrokeColorSpace", [&] { pdf.SetStrokeColorSpace(2); }, {2}},
        {"pdfSetStrokeColor", [&] { pdf.SetStrokeColor(0x11); }, {0x11}},
        {"pdfSetTextDrawMode", [&] { pdf.SetTextDrawMode(3); }, {3}},
        {"pdfChangeFontSize", [&] { pdf.ChangeFontSize(11.5); }, {}},
        {"pdfWriteTextMatrixExW", [&] { pdf.WriteTextMatrixExW(m, u"Hi", 2); }, {}},
        {"pdfGetTextWidthExW", [&] { pdf.GetTextWidthExW(u"Hi", 2); }, {}},
        {"pdfGetPageCount", [&] { pdf.GetPageCount(); }, {}},
        {"pdfGetAnnotCount", [&] { pdf.GetAnnotCount(); }, {}},
    };
    void* instance = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exportName);
        // Cleared before each call, so a method that reaches no export leaves an empty name
        // instead of an earlier one.
        stub_probe.lastCall[0] = '\0';
        c.call();
        EXPECT_STREQ(stub_probe.lastCall, c.exportName);
        ASSERT_NE(stub_probe.lastInstance, nullptr);
        // The first case sets the instance that all later ones must match, since they share one
        // object.
        if (instance == nullptr) instance = stub_probe.lastInstance;
        EXPECT_EQ(stub_probe.lastInstance, instance);
        for (size_t i = 0; i < c.ints.size(); ++i)
            EXPECT_EQ(stub_probe.lastInts[i], c.ints[i]) << "argument " << i;
    }

    // Kept out of the table because the loop insists on an instance, which this export does not
    // receive.
    pdf.GetFont(9, info);
    EXPECT_STREQ(stub_probe.lastCall, "fntGetFont");
    EXPECT_EQ(stub_probe.lastInstance, nullptr) << "fntGetFont takes no instance";
    EXPECT_EQ(stub_probe.lastInts[0], 9);
}

TEST_F(BindingTest, FloatingPointAndUtf16ArgumentsAndResults) {
    TPDF pdf(STUB_FULL_PATH);
    pdf.ImportPDFFile(1, 1.25, 0.75);
    EXPECT_EQ(stub_probe.lastDoubles[0], 1.25);
    EXPECT_EQ(stub_probe.lastDoubles[1], 0.75);

    // The length counts UTF-16 units, not characters: U+00E9 takes one and U+1F600 a surrogate
    // pair, D83D DE00, which makes 3. Of the matrix the probe shows a, x and y.
    pdf.WriteTextMatrixExW(Matrix{2, 0, 0, 2, 30, 40}, u"\u00E9\U0001F600", 3);
    EXPECT_EQ(stub_probe.lastDoubles[0], 2.0);
    EXPECT_EQ(stub_probe.lastDoubles[1], 30.0);
    EXPECT_EQ(stub_probe.lastDoubles[2], 40.0);
    EXPECT_EQ(stub_probe.lastUtf16Length, 3);
    EXPECT_EQ(stub_probe.lastUtf16[0], 0x00E9);
    EXPECT_EQ(stub_probe.lastUtf16[1], 0xD83D);
    EXPECT_EQ(stub_probe.lastUtf16[2], 0xDE00);

    stub_probe.result = 4;
    // The stub's result of 4 comes back as 4.5; the half would be lost if the return value were
    // handled as an integer.
    EXPECT_DOUBLE_EQ(pdf.GetTextWidthExW(u"", 0), 4.5);
    EXPECT_EQ(stub_probe.lastUtf16Length, 0);
}

TEST_F(BindingTest, AnnotInfoDeliversPageKindAndTheWholeUri) {
    TPDF pdf(STUB_FULL_PATH);
    TPDF::AnnotInfo info;
    ASSERT_TRUE(pdf.GetAnnotInfo(0, info));
    EXPECT_EQ(info.page, 2);
    EXPECT_TRUE(info.isLink);
    EXPECT_EQ(info.uri, "https://a.example/x");

    // The same info object is filled again, so page, link flag and address of the first annotation
    // must all be replaced. The 1000 characters would show an address cut off at a shorter fixed
    // length.
    ASSERT_TRUE(pdf.GetAnnotInfo(1, info));
    EXPECT_EQ(info.page, 3);
    EXPECT_FALSE(info.isLink);
    EXPECT_EQ(info.uri, std::string(1000, 'u'));

    // Only indexes 0 and 1 exist in the stub; past them the method returns false and does not
    // raise.
    EXPECT_FALSE(pdf.GetAnnotInfo(2, info));
}

// A batch creates and releases objects in several threads: the count and the loads stay consistent.
TEST_F(BindingTest, ObjectsInSeveralThreadsKeepTheCountRight) {
    // Eight threads with 200 rounds each make 1600 constructions and releases. How many of them
    // load the library depends on how the threads overlap, so the test compares loads with unloads
    // and expects no fixed number.
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t) {
        workers.emplace_back([] {
            for (int round = 0; round < 200; ++round) {
                TPDF pdf(STUB_FULL_PATH);
                pdf.Release();
            }
        });
    }
    // All threads must have ended before the counts are read; until then an object may still be
    // alive.
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(TPDF::InstanceCount(), 0);
    EXPECT_EQ(stub_probe.loads, stub_probe.unloads);
    EXPECT_FALSE(IsLoaded(STUB_FULL_PATH));
}

}  // namespace
