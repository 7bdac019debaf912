// The variables file: line rules, field splitting and the records LoadAll makes of a file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/app_error.h"
#include "tests/support/scratch_folder.h"
#include "variables/UGeneral.h"

namespace {

using Strings = std::vector<std::string>;

using testsupport::ScratchFolder;

// A record as one line of text: Enabled, then the six string fields, between '|'.
std::string Describe(const TFormat& r) {
    // The fields stand in the order of a line in the file, so a record reads like its line with
    // '|' for '^'. A field the line lacks leaves an empty place: "1^a" gives "1|a|||||".
    return std::string(r.Enabled ? "1" : "0") + "|" + r.TaggedText + "|" + r.Value + "|" + r.ItemType + "|" +
           r.Page + "|" + r.LinkHandle + "|" + r.Variable;
}

Strings Describe(const TFormats& formats) {
    Strings out;
    for (int i = 0; i < formats.Count(); ++i) {
        // EXPECT and not ASSERT: a fatal check returns without a value and would not compile in a
        // function that returns one.
        EXPECT_EQ(formats.Key(i), formats.Record(i).TaggedText) << "the key is the record's tagged text";
        out.push_back(Describe(formats.Record(i)));
    }
    return out;
}

TEST(SplitStringTest, PiecesBetweenSeparators) {
    struct Case {
        std::string text;
        Strings pieces;
    };
    const Case cases[] = {
        {"a^^b", {"a", "", "b"}},
        {"a^b^", {"a", "b"}},  // a separator at the very end adds no piece
        {"^", {""}},           // one separator: one empty piece
        {"^^", {"", ""}},
        {"", {}},
        {"abc", {"abc"}},
        {" a ^ b ", {" a ", " b "}},  // nothing is trimmed
        {"^a", {"", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Old contents must go, even when the text is empty and yields no piece: SplitString
        // replaces the target and does not append to it.
        Strings target = {"left over"};
        SplitString('^', c.text, target);
        EXPECT_EQ(target, c.pieces);
    }
}

TEST(SplitLinesTest, LineEndingsZeroByteAndNoByteOrderMark) {
    struct Case {
        std::string text;
        Strings lines;
    };
    // Strings with a zero byte are built with an explicit length, 7 and 2, since a plain literal
    // would stop at that byte and the text after it would never reach SplitLines.
    const Case cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},  // an ending at the very end adds no empty line
        {"a\rb\r", {"a", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},  // LF then a lone CR: two endings
        {"\r\n\r\n", {"", ""}},
        {"\n", {""}},
        {"", {}},
        {std::string("a\nb\0c\nd", 7), {"a", "b"}},  // a zero byte ends the text
        {std::string("\0a", 2), {}},
        {"\xEF\xBB\xBFx\ny", {"\xEF\xBB\xBFx", "y"}},  // a byte-order mark stays part of the first line
        {"caf\xE9\n\xA0", {"caf\xE9", "\xA0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(SplitLines(c.text), c.lines);
    }
}

TEST(LoadAllTest, FileContentsToRecords) {
    // The first line is skipped whatever it holds, so LoadAll takes these records without checking
    // the digest against a file.
    const std::string digest = "d41d8cd98f00b204e9800998ecf8427e";
    struct Case {
        const char* what;
        std::string content;
        Strings records;
    };
    // A line is split at '^': piece 0 decides Enabled, pieces 1 to 6 fill the string fields and
    // later ones are dropped, so in "1^a^b^c^d^e^f^g^h" the last kept is "f". Only a first piece
    // of exactly "1" enables; " 1", "11" and "yes" still make a record, a disabled one. A line is
    // passed over when it is empty or holds only characters up to 0x20, while a single '^' counts.
    const Case cases[] = {
        {"one-line file", digest, {}},
        {"first line is never a record", "1^a^b^Text^1^^A\n", {}},
        {"\"1\" alone", digest + "\n1", {"1||||||"}},
        {"disabled link, empty handle", digest + "\n0^http://x/V^W^Link^2^^V", {"0|http://x/V|W|Link|2||V"}},
        {"trailing separator after the sixth field", digest + "\n1^T^V^Text^1^5^", {"1|T|V|Text|1|5|"}},
        {"eighth field ignored", digest + "\n1^a^b^c^d^e^f^g^h", {"1|a|b|c|d|e|f"}},
        {"enabled only for exactly 1",
         digest + "\n 1^a\n1 ^b\n11^c\nyes^d",
         {"0|a|||||", "0|b|||||", "0|c|||||", "0|d|||||"}},
        {"fields are not trimmed", digest + "\n1^ a ^b\t", {"1| a |b\t||||"}},
        {"CR only", digest + "\r1^a\r0^b\r", {"1|a|||||", "0|b|||||"}},
        {"CR LF", digest + "\r\n1^a\r\n0^b\r\n", {"1|a|||||", "0|b|||||"}},
        {"zero byte in the middle",
         digest + "\n1^a\n" + std::string("1^b\0", 4) + "\n1^c",
         {"1|a|||||", "1|b|||||"}},
        {"blank lines of control characters", digest + "\n\n \t\x01\x1f\x20\n1^a\n\x0b\n", {"1|a|||||"}},
        {"a line of one separator is a record", digest + "\n^", {"0||||||"}},
        {"8-bit text kept as it is", digest + "\n1^caf\xE9^\xA0", {"1|caf\xE9|\xA0||||"}},
        {"duplicates kept in file order",
         digest + "\n1^x^first\n0^x^second",
         {"1|x|first||||", "0|x|second||||"}},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh list for each case, because LoadAll appends.
        TFormats formats;
        formats.LoadAll(folder.Write("variables.dat", c.content));
        EXPECT_EQ(Describe(formats), c.records);
    }
}

TEST(LoadAllTest, AppendsWithoutClearingAndClearAllEmpties) {
    ScratchFolder folder;
    const std::string path = folder.Write("variables.dat", "digest\n1^a^1\n0^b^2\n");
    TFormats formats;
    formats.LoadAll(path);
    formats.LoadAll(path);
    // Loading twice doubles the two records; the second "a" and "b" are added behind the first
    // although their keys are already there.
    EXPECT_EQ(Describe(formats), (Strings{"1|a|1||||", "0|b|2||||", "1|a|1||||", "0|b|2||||"}));

    formats.ClearAll();
    EXPECT_EQ(formats.Count(), 0);
    formats.LoadAll(path);
    EXPECT_EQ(formats.Count(), 2);
}

TEST(LoadAllTest, NoFileAddsNothing) {
    ScratchFolder folder;
    TFormats formats;
    formats.Add("kept", std::make_unique<TFormat>());
    // A missing file is no error to LoadAll, and what was in the list before stays; ReadLines
    // raises for the same case.
    EXPECT_NO_THROW(formats.LoadAll(folder.PathOf("absent.dat")));
    EXPECT_EQ(formats.Count(), 1);
}

TEST(LoadAllTest, SomethingUnreadableAtThePathRaisesNamingIt) {
    ScratchFolder folder;
    const std::string directory = folder.PathOf("variables.dat");
    // A folder under the file's name exists but cannot be read as a file, which sets it apart from
    // the absent path that is quietly accepted.
    std::filesystem::create_directory(directory);
    TFormats formats;
    try {
        formats.LoadAll(directory);
        FAIL() << "a folder was read as a variables file";
    } catch (const AppError& e) {
        EXPECT_NE(std::string(e.what()).find(directory), std::string::npos) << e.what();
    }
    EXPECT_EQ(formats.Count(), 0);
}

TEST(ReadLinesTest, ReadsAFileAndRaisesForAMissingOne) {
    ScratchFolder folder;
    EXPECT_EQ(ReadLines(folder.Write("lines.txt", "a\r\nb\rc\n")), (Strings{"a", "b", "c"}));
    EXPECT_THROW(ReadLines(folder.PathOf("absent.txt")), AppError);
}

}  // namespace
