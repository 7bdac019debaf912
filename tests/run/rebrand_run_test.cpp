// The rebranding run through the real binding and text engine, on the scripted engine library: what it
// asks the engine, what it reports, and what becomes of the output file on every way a run can end.
#include "run/rebrand_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "digest/md5.h"
#include "pdflib/dynapdf.h"
#include "platform/app_error.h"
#include "tests/run/stub_engine_control.h"
#include "tests/support/file_bytes.h"

namespace {

namespace fs = std::filesystem;

// The order of SubItems has to agree with the column indexes such as kCustomValue and kPage,
// because the tests use those to change single columns of a row built here.
ListRow Row(const std::string& caption, const std::string& defaultValue, const std::string& customValue,
            const std::string& type, const std::string& page, const std::string& handle,
            const std::string& key) {
    ListRow row;
    row.Caption = caption;
    row.SubItems = {defaultValue, customValue, type, page, handle, key};
    return row;
}

// Every report of the run, in order: "gauge max/value", "status text", "pump".
class RecordingProgress final : public RunProgress {
  public:
    // One list for all three kinds of report, so that a test sees their order relative to each
    // other. Nothing clears it: a second run in the same test appends to the reports of the first.
    std::vector<std::string> Events;
    void SetStatus(const std::string& text) override { Events.push_back("status " + text); }
    void SetGauge(int maximum, int value) override {
        Events.push_back("gauge " + std::to_string(maximum) + "/" + std::to_string(value));
    }
    void ProcessMessages() override { Events.push_back("pump"); }
};

// The calls that make up a run's skeleton (the text engine's own reading and font calls left out).
std::vector<std::string> RunCalls(const std::string& log) {
    // A call whose name is missing here is dropped from the result, and a check that it did not
    // happen would then pass whatever the run did. Any name used for such a check has to be in
    // this list.
    static const char* const kKept[] = {"pdfNewPDF",
                                        "pdfDeletePDF",
                                        "pdfCreateNewPDFA",
                                        "pdfSetImportFlags",
                                        "pdfOpenImportFileA",
                                        "pdfOpenImportBuffer",
                                        "pdfOpenImportSharedBuffer",
                                        "pdfImportPDFFile",
                                        "pdfCloseImportFile",
                                        "pdfEditPage",
                                        "pdfEndPage",
                                        "pdfChangeLinkAnnot",
                                        "pdfHaveOpenDoc",
                                        "pdfSetOnErrorProc",
                                        "pdfOpenOutputFileA",
                                        "pdfCloseFile",
                                        "pdfWriteTextMatrixExW",
                                        "pdfOpenImportFileCheckedA"};
    std::vector<std::string> calls;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        for (const char* kept : kKept) {
            const std::string name(kept);
            // The kept name must fill the line or be followed by its arguments, so a longer name
            // with the same beginning is not taken for it. "pdfEndPage" passes as a whole line,
            // "pdfEditPage(1)" by its parenthesis.
            if (line.compare(0, name.size(), name) == 0 &&
                (line.size() == name.size() || line[name.size()] == '(')) {
                calls.push_back(line);
                break;
            }
        }
    }
    return calls;
}

// Compares whole lines, arguments included: "pdfEditPage" would not count "pdfEditPage(1)".
// Contains is the one to use for a name alone.
int CountOf(const std::vector<std::string>& calls, const std::string& call) {
    int n = 0;
    for (const auto& c : calls) n += c == call;
    return n;
}

// A matching start is enough, so a bare name finds the call with whatever arguments it was logged.
bool Contains(const std::vector<std::string>& calls, const std::string& prefix) {
    for (const auto& c : calls) {
        if (c.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
}

// Gives each test a folder with a branded file and an old output file, a freshly reset stub engine
// whose page 1 reads "ACME", and settings that point at them. A test changes the settings or the
// stub, calls Run, and then compares the reports, the engine log and the output file.
class RebrandRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Test name and process id keep tests running in parallel processes out of each other's
        // folders. In a parameterized test the name contains a slash, so this is a nested path and
        // needs create_directories.
        dir_ = fs::temp_directory_path() /
               ("app_run_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                "_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::ofstream(dir_ / "file.dat") << "%PDF-1.4 stand-in\n";
        // Known old content lets a test tell an untouched output file from a replaced one.
        std::ofstream(Output()) << "old";
        // The stub's state belongs to the process and would otherwise carry over from the test
        // before. The reset also drops the page texts, so it has to come before SetPageText.
        stub_.Reset();
        stub_.SetPageText(1, "ACME");
        settings_.BrandedPDFPath = (dir_ / "file.dat").string();
        settings_.OutputPath = Output().string();
        settings_.LibraryName = StubEngine::Path();
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path Output() const { return dir_ / "out.pdf"; }

    // Both record list and progress belong to the fixture, so a second Run in one test starts with
    // the records the first one left in formats_.
    RunResult Run(const std::vector<ListRow>& full, const std::vector<ListRow>& unique) {
        return CollectVariables(full, unique, settings_, formats_, progress_);
    }

    StubEngine& stub_ = StubEngine::Get();
    fs::path dir_;
    RunSettings settings_;
    TFormats formats_;
    RecordingProgress progress_;
};

TEST_F(RebrandRunTest, CompleteRunReportsEveryStepAndWritesTheValues) {
    const std::vector<ListRow> full = {
        Row("ACME", "ACME", "", "Text", "1", "", "company"),
        Row("http://acme.example/?ref=AFF", "AFF", "", "Link", "2", "3", "AFF"),
    };
    // Values are typed into the unique rows only and the full rows keep an empty custom value.
    // "Velmora Ltd" and "me42" can therefore reach the document only by way of the unique list and
    // the keys.
    std::vector<ListRow> unique = full;
    unique[0].SubItems[kCustomValue] = "Velmora Ltd";
    unique[1].SubItems[kCustomValue] = "me42";

    const RunResult result = Run(full, unique);

    EXPECT_TRUE(result.Written);
    EXPECT_EQ(result.Status, "Process complete!");
    // Each of the three passes restarts the gauge at 0 with the number of rows as its maximum.
    // Messages are pumped after each row of the first pass and once at the very end, not in the
    // two passes between.
    const std::vector<std::string> expectedEvents = {
        "gauge 2/0",   "status Preparing variables to replace...",
        "gauge 2/1",   "pump",
        "gauge 2/2",   "pump",
        "gauge 2/0",   "status Removing duplicated variables...",
        "gauge 2/1",   "gauge 2/2",
        "gauge 2/0",   "status Replacing variables...",
        "gauge 2/1",   "gauge 2/2",
        "gauge 100/0", "status Process complete!",
        "pump"};
    EXPECT_EQ(progress_.Events, expectedEvents);
    // The order matters as much as the calls. The import is closed before the first page is
    // edited, and the output path is named only after the last edit, so an error during editing
    // cannot touch the user's file. The link row shows the key replaced inside its address:
    // "?ref=AFF" becomes "?ref=me42".
    const std::vector<std::string> expectedCalls = {"pdfNewPDF",
                                                    "pdfCreateNewPDFA()",
                                                    "pdfSetImportFlags(0x8FFFFFFE)",
                                                    "pdfOpenImportFileA(file.dat,0,)",
                                                    "pdfImportPDFFile(1,1.000000,1.000000)",
                                                    "pdfCloseImportFile",
                                                    "pdfEditPage(1)",
                                                    "pdfWriteTextMatrixExW(Velmora Ltd)",
                                                    "pdfEndPage",
                                                    "pdfEditPage(2)",
                                                    "pdfChangeLinkAnnot(3,http://acme.example/?ref=me42)",
                                                    "pdfEndPage",
                                                    "pdfHaveOpenDoc",
                                                    "pdfSetOnErrorProc(null,null)",
                                                    "pdfOpenOutputFileA(out.pdf)",
                                                    "pdfCloseFile",
                                                    "pdfDeletePDF"};
    EXPECT_EQ(RunCalls(stub_.Log()), expectedCalls);
    EXPECT_EQ(testsupport::ReadBytes(Output()),
              "rebranded\ntext 1 Velmora Ltd\nlink 3 http://acme.example/?ref=me42\n");
    EXPECT_EQ(TPDF::InstanceCount(), 0);
}

// Every way a run can end short of writing: the message it ends with, and that the file the user had at
// the output path is still there, untouched. Each run creates and deletes one instance.
struct FailedRunCase {
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // and underscores.
    const char* name;
    // Runs after SetUp and just before the run, so it can make engine calls fail, spoil a row or
    // change the settings.
    std::function<void(StubEngine&, std::vector<ListRow>&, RunSettings&)> arrange;
    const char* status;
    // An empty string turns this check off.
    const char* absentCall;  // a call the run must not reach
};

class FailedRunTest : public RebrandRunTest, public ::testing::WithParamInterface<FailedRunCase> {};

TEST_P(FailedRunTest, EndsWithItsMessageAndKeepsTheOldFile) {
    const FailedRunCase& c = GetParam();
    // Left as they are, these two rows make a run that succeeds: "ACME" stands on page 1 and both
    // have a custom value. The case's own change is then the only reason for the run to end early.
    std::vector<ListRow> full = {Row("ACME", "ACME", "Zed", "Text", "1", "", "company"),
                                 Row("http://a.example/AFF", "AFF", "me", "Link", "1", "0", "AFF")};
    c.arrange(stub_, full, settings_);

    const RunResult result = Run(full, full);

    EXPECT_FALSE(result.Written);
    EXPECT_EQ(result.Status, c.status);
    // Has to stop the test here, since end() - 3 is undefined on a shorter list.
    ASSERT_GE(progress_.Events.size(), 3u);
    const std::vector<std::string> tail(progress_.Events.end() - 3, progress_.Events.end());
    // However early a run stops, it closes with the same three reports as a complete one, with its
    // own message in the middle.
    EXPECT_EQ(tail, (std::vector<std::string>{"gauge 100/0", std::string("status ") + c.status, "pump"}));
    const std::vector<std::string> calls = RunCalls(stub_.Log());
    // If the library cannot be loaded, no call reaches the stub and both counts are 0. Otherwise
    // there is exactly one delete for the one instance, also where the delete itself is set to
    // fail, as the stub logs a call before it answers.
    const bool engineLoaded = settings_.LibraryName == StubEngine::Path();
    EXPECT_EQ(CountOf(calls, "pdfNewPDF"), engineLoaded ? 1 : 0);
    EXPECT_EQ(CountOf(calls, "pdfDeletePDF"), engineLoaded ? 1 : 0);
    if (*c.absentCall) {
        EXPECT_FALSE(Contains(calls, c.absentCall)) << c.absentCall;
    }
    EXPECT_EQ(TPDF::InstanceCount(), 0);
    EXPECT_EQ(testsupport::ReadBytes(Output()), "old");
}

// In the lambdas rows[0] is the text row and rows[1] the link row. Where two cases share a
// message, the absent call tells them apart: without an open document the run must not even reach
// pdfOpenOutputFileA, while a failing pdfCloseFile is the last step and leaves nothing to exclude.
const FailedRunCase kFailedRuns[] = {
    {"BrandedPDFCannotBeOpened", [](StubEngine& s, auto&, auto&) { s.Fail("pdfOpenImportFileA"); },
     "Cannot open the branded PDF!", "pdfImportPDFFile"},
    {"OutputCannotBeCreated", [](StubEngine& s, auto&, auto&) { s.Fail("pdfOpenOutputFileA"); },
     "Cannot create the output file!", "pdfCloseFile"},
    {"WriteFails", [](StubEngine& s, auto&, auto&) { s.Fail("pdfCloseFile"); },
     "Cannot write the rebranded PDF!", ""},
    {"NoDocumentToWrite", [](StubEngine& s, auto&, auto&) { s.Fail("pdfHaveOpenDoc"); },
     "Cannot write the rebranded PDF!", "pdfOpenOutputFileA"},
    {"EngineFailsWithoutText", [](StubEngine& s, auto&, auto&) { s.Fail("pdfInitStack"); },
     "The rebranded PDF could not be created!", "pdfOpenOutputFileA"},
    {"FontCannotBeDescribed", [](StubEngine& s, auto&, auto&) { s.Fail("fntGetFont"); }, "Out of memory!",
     "pdfOpenOutputFileA"},
    {"PageIsNoNumber", [](StubEngine&, auto& rows, auto&) { rows[0].SubItems[kPage] = "1a"; },
     "'1a' is not a valid integer value", "pdfEditPage"},
    {"LinkHandleIsEmpty", [](StubEngine&, auto& rows, auto&) { rows[1].SubItems[kLinkHandle] = ""; },
     "'' is not a valid integer value", "pdfChangeLinkAnnot"},
    {"EmptySearchText", [](StubEngine&, auto& rows, auto&) { rows[0].Caption = ""; },
     "The search text cannot be an empty string!", "pdfOpenOutputFileA"},
    // A failed delete in an early stop ends the run like any other error of the run.
    {"DeleteFailsInEarlyStop",
     [](StubEngine& s, auto&, auto&) {
         // It takes both switches: the failed open brings about the early stop, and the delete
         // then fails within it. The message of the delete wins over "Cannot open the branded
         // PDF!", which the first switch alone would give.
         s.Fail("pdfOpenImportFileA");
         s.Fail("pdfDeletePDF");
     },
     "Cannot delete PDF instance!", "pdfImportPDFFile"},
    {"EngineLibraryMissing",
     [](StubEngine&, auto&, RunSettings& r) { r.LibraryName = "/nonexistent/libnone.so"; },
     "Error: Cannot find libdynapdf.so", ""},
};

// Appends the case's name, so a failure is reported as .../WriteFails instead of by a bare index.
INSTANTIATE_TEST_SUITE_P(Paths, FailedRunTest, ::testing::ValuesIn(kFailedRuns),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RebrandRunTest, FailedDeleteAtTheEndGoesToTheCallerAndKeepsTheWrittenFile) {
    stub_.Fail("pdfDeletePDF");
    const std::vector<ListRow> full = {Row("ACME", "ACME", "Zed", "Text", "1", "", "company")};

    // EXPECT_THROW looks at the type only. The inner catch checks the message and throws the same
    // exception on, so that the outer check still sees it.
    EXPECT_THROW(
        {
            try {
                Run(full, full);
            } catch (const AppError& error) {
                EXPECT_STREQ(error.what(), "Cannot delete PDF instance!");
                throw;
            }
        },
        AppError);

    EXPECT_EQ(progress_.Events.back(), "gauge 1/1");  // status and gauge of the replacement loop stay
    EXPECT_EQ(CountOf(RunCalls(stub_.Log()), "pdfDeletePDF"), 1);
    // The instance no longer counts as alive although its delete reported a failure.
    EXPECT_EQ(TPDF::InstanceCount(), 0);
    // The output file was already complete when the delete failed, and the exception does not take
    // it back.
    EXPECT_EQ(testsupport::ReadBytes(Output()), "rebranded\ntext 1 Zed\n");
}

TEST_F(RebrandRunTest, WithTheExpectedDigestTheEngineChecksTheFileItReads) {
    const std::vector<ListRow> full = {Row("ACME", "ACME", "", "Text", "1", "", "company")};
    // Setting a digest is what switches the run from the plain open to the checked one.
    settings_.ExpectedDigest = DigestToHex(FileDigest(settings_.BrandedPDFPath));

    EXPECT_TRUE(Run(full, full).Written);
    EXPECT_TRUE(Contains(RunCalls(stub_.Log()),
                         "pdfOpenImportFileCheckedA(file.dat," + settings_.ExpectedDigest + ",0,)"));
    // A plain open would read the file without comparing its digest, so it must not appear beside
    // the checked one.
    EXPECT_FALSE(Contains(RunCalls(stub_.Log()), "pdfOpenImportFileA(file.dat,0,)"));

    // From here on this is the content a refused run has to leave in place, no longer "old".
    const std::string written = testsupport::ReadBytes(Output());

    // The file replaced after the package check: the run refuses it instead of rebranding it.
    std::ofstream(settings_.BrandedPDFPath) << "%PDF-1.4 another document\n";
    // Empties the log, so the checks below see the second run only. The text of page 1 is gone
    // too; that does not matter here, because a text that is not found is no error.
    stub_.Reset();
    const RunResult replaced = Run(full, full);
    EXPECT_FALSE(replaced.Written);
    // The stub answers a wrong digest with -2 and other failures to open with -1. The run has to
    // keep them apart, for -1 ends with "Cannot open the branded PDF!" instead.
    EXPECT_EQ(replaced.Status,
              "You are attempting to rebrand another file. You can only rebrand a unique rebrandable pdf!");
    EXPECT_FALSE(Contains(RunCalls(stub_.Log()), "pdfImportPDFFile(1,1.000000,1.000000)"));
    EXPECT_EQ(testsupport::ReadBytes(Output()), written);

    // Bytes handed over by the caller are used as they are, whatever the file holds now (read where they
    // are: the caller keeps them for the run).
    settings_.BrandedBytes = std::make_shared<const std::string>("%PDF-1.4 checked bytes\n");
    stub_.Reset();
    EXPECT_TRUE(Run(full, full).Written);
    // ExpectedDigest is still that of the first document and fits neither the file nor these
    // bytes, yet the run succeeds because nothing is compared with it. The doubled backslash is
    // there because the log shows a line break as the two characters \n.
    EXPECT_TRUE(Contains(RunCalls(stub_.Log()), "pdfOpenImportSharedBuffer(%PDF-1.4 checked bytes\\n,0,)"));
}

TEST_F(RebrandRunTest, PreviewDeletesItsTargetBeforeTheRunSavingDoesNot) {
    // With the open failing in both runs, neither writes a new file. Whether the output file
    // exists afterwards then depends on the deletion alone.
    stub_.Fail("pdfOpenImportFileA");
    const std::vector<ListRow> full = {Row("ACME", "ACME", "", "Text", "1", "", "company")};

    Run(full, full);
    EXPECT_TRUE(fs::exists(Output()));

    settings_.DeleteTargetFirst = true;
    Run(full, full);
    EXPECT_FALSE(fs::exists(Output()));
}

TEST_F(RebrandRunTest, OnlyTheExactTypesTextAndTextLinkAreSearchedInThePageText) {
    const struct {
        const char* type;
        bool searched;
    } cases[] = {{"Text", true},   {"Text Link", true}, {"text", false}, {"TEXT", false},
                 {"Text ", false}, {"Link", false},     {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("type \"") + c.type + "\"");
        // The reset clears the log of the case before and the page text with it, which therefore
        // has to be set again each time.
        stub_.Reset();
        stub_.SetPageText(1, "ACME");
        // Caption and key are both "ACME", so the row works either way: as text it is found on
        // page 1, as a link its address "ACME" turns into "Zed". Each type but the two exact ones
        // takes the link path, even the empty one.
        const std::vector<ListRow> full = {Row("ACME", "ACME", "Zed", c.type, "1", "0", "ACME")};

        EXPECT_TRUE(Run(full, full).Written);

        const std::vector<std::string> calls = RunCalls(stub_.Log());
        EXPECT_EQ(Contains(calls, "pdfWriteTextMatrixExW(Zed)"), c.searched);
        EXPECT_EQ(Contains(calls, "pdfChangeLinkAnnot(0,Zed)"), !c.searched);
    }
}

TEST_F(RebrandRunTest, LinkAddressesReplaceEveryOccurrenceOfTheKey) {
    const struct {
        const char* address;
        const char* key;
        const char* value;
        const char* expected;
    } cases[] = {
        {"http://a.example/?r=AFF&s=AFF", "AFF", "me", "http://a.example/?r=me&s=me"},
        {"http://a.example/?r=aff", "AFF", "me", "http://a.example/?r=aff"},  // letter case counts
        {"http://a.example/", "AFF", "me", "http://a.example/"},              // still changed, unchanged
        {"http://a.example/AFF", "", "me", "http://a.example/AFF"},           // empty key
        {"aaa", "aa", "b", "ba"},                                             // no overlaps
        {"x", "x", "xx", "xx"},                                               // inserted text not searched
    };
    // The search goes on behind the text just replaced. In "aaa" the first "aa" becomes "b" and a
    // single "a" remains, which gives "ba". Searching the inserted text again would never end for
    // "x" replaced by "xx".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        stub_.Reset();
        const std::vector<ListRow> full = {Row(c.address, c.key, c.value, "Link", "1", "7", c.key)};

        Run(full, full);

        // Exactly one change per row, whether its address holds the key twice or not at all.
        EXPECT_EQ(CountOf(RunCalls(stub_.Log()), std::string("pdfChangeLinkAnnot(7,") + c.expected + ")"), 1);
    }
}

TEST_F(RebrandRunTest, TextNotOnItsPageChangesNothing) {
    // Page 1 reads "ACME", so this text is looked for and not found. The run still completes, and
    // the file holds only the line the stub writes at its start.
    const std::vector<ListRow> full = {Row("Missing", "Missing", "Zed", "Text", "1", "", "k")};

    const RunResult result = Run(full, full);

    EXPECT_TRUE(result.Written);
    EXPECT_EQ(result.Status, "Process complete!");
    EXPECT_FALSE(Contains(RunCalls(stub_.Log()), "pdfWriteTextMatrixExW"));
    EXPECT_EQ(testsupport::ReadBytes(Output()), "rebranded\n");
}

TEST_F(RebrandRunTest, EmptyListStillWritesACopy) {
    const RunResult result = Run({}, {});

    EXPECT_TRUE(result.Written);
    // With no rows the maximum is 0, but each pass still announces itself. The pumps of the first
    // pass drop out, since they belong to its rows.
    const std::vector<std::string> expectedEvents = {
        "gauge 0/0",   "status Preparing variables to replace...",
        "gauge 0/0",   "status Removing duplicated variables...",
        "gauge 0/0",   "status Replacing variables...",
        "gauge 100/0", "status Process complete!",
        "pump"};
    EXPECT_EQ(progress_.Events, expectedEvents);
}

// Records built from the rows, with and without duplicate removal (no engine involved).
TEST(BuildRunRecordsTest, FoldsUniqueValuesIntoRecordsOfExactlyTheSameKey) {
    const std::vector<ListRow> full = {
        Row("Jane", "Jane", "", "Text", "1", "", "Name"),
        Row("J. Doe", "J. Doe", "typed in full list", "Text", "2", "", "Name"),
        Row("JANE", "JANE", "", "Text", "3", "", "NAME"),
        Row("http://x/AFF", "AFF", "", "Link", "1", "4", "AFF"),
    };
    // The unique list has the rows that UniqueListRows would keep. It ignores letter case, so
    // "NAME" gets no row beside "Name"; the folding compares keys exactly, so the record "NAME"
    // finds no partner and falls back on its own row.
    std::vector<ListRow> uniqueTyped = {full[0], full[3]};
    uniqueTyped[0].SubItems[kCustomValue] = "Zed";
    const std::vector<ListRow> uniqueEmpty = {full[0], full[3]};

    const struct {
        const char* name;
        bool removeDuplicates;
        // Only a reference, so the lists above have to outlive the table.
        const std::vector<ListRow>& unique;
        std::vector<std::string> values;
    } cases[] = {
        // The unique row's value reaches both "Name" records; "NAME" keeps the value of its own row.
        {"removal on, value typed", true, uniqueTyped, {"Zed", "Zed", "JANE", "AFF"}},
        // Nothing typed: the unique row's default, the first record's, even where the second differs.
        {"removal on, nothing typed", true, uniqueEmpty, {"Jane", "Jane", "JANE", "AFF"}},
        // Removal off: the unique list is not read; each row its own custom value or default.
        {"removal off", false, uniqueTyped, {"Jane", "typed in full list", "JANE", "AFF"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFormats formats;
        // A record left from earlier use has to be gone afterwards; if it stayed, the count below
        // would be 5.
        formats.Add("stale", std::make_unique<TFormat>());
        SilentProgress progress;

        BuildRunRecords(full, c.unique, c.removeDuplicates, formats, progress);

        // Stops the test on a wrong count, because the loop reads four records by index.
        ASSERT_EQ(formats.Count(), 4);
        for (int i = 0; i < 4; ++i) {
            const TFormat& record = formats.Record(i);
            EXPECT_EQ(record.Value, c.values[i]) << "record " << i;
            EXPECT_TRUE(record.Enabled);
            // Records are filed under the row's caption, not under the variable key, so two rows
            // with the key "Name" remain two records.
            EXPECT_EQ(formats.Key(i), full[i].Caption);
            EXPECT_EQ(record.TaggedText, full[i].Caption);
            EXPECT_EQ(record.ItemType, full[i].SubItems[kItemType]);
            EXPECT_EQ(record.Page, full[i].SubItems[kPage]);
            EXPECT_EQ(record.LinkHandle, full[i].SubItems[kLinkHandle]);
            EXPECT_EQ(record.Variable, full[i].SubItems[kVariableKey]);
        }
    }
}

}  // namespace
