// The command line's own parsers and writers: JSON text, CSV, options.
#include <gtest/gtest.h>

#include "cli/arguments.h"
#include "cli/csv_reader.h"
#include "cli/json_writer.h"

namespace {

// Input that is not valid UTF-8 gets one U+FFFD for each bad byte: two for the overlong C0 AF,
// three for the surrogate ED A0 80, two for the cut-short E2 82. A lone E9 is replaced as well,
// not read as Windows-1252.
TEST(JsonWriterTest, StringsAreEscapedAndAlwaysValidUtf8) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
        {"a\nb\tc\r\x01\x1f\x7f", "\"a\\nb\\tc\\r\\u0001\\u001f\\u007f\""},
        {"Z\xC3\xBCrich \xE6\x9D\xB1", "\"Z\xC3\xBCrich \xE6\x9D\xB1\""},  // valid UTF-8 kept
        {"caf\xE9", "\"caf\xEF\xBF\xBD\""},                                // a Windows-1252 byte
        {"\xC0\xAF|\xED\xA0\x80|\xE2\x82",
         "\"\xEF\xBF\xBD\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD|"
         "\xEF\xBF\xBD\xEF\xBF\xBD\""},  // overlong, surrogate, cut short
    };
    for (const auto& c : cases) EXPECT_EQ(JsonString(c.in), c.out) << c.in;
}

TEST(JsonWriterTest, Utf16TextPairsSurrogatesAndReplacesLoneOnes) {
    EXPECT_EQ(JsonString(std::u16string(u"A\u00e9\U0001F600")), "\"A\xC3\xA9\xF0\x9F\x98\x80\"");
    EXPECT_EQ(JsonString(std::u16string(1, char16_t(0xD800)) + u"x"), "\"\xEF\xBF\xBDx\"");
    EXPECT_EQ(JsonString(std::u16string(1, char16_t(0xDC00))), "\"\xEF\xBF\xBD\"");
    EXPECT_EQ(JsonString(std::u16string(u"\"\n")), "\"\\\"\\n\"");
}

// JSON has no infinity or NaN, so both must come out as 0.0. A tiny value rounds to 0.0, negative
// zero loses its sign, and 1e20 is written without an exponent.
TEST(JsonWriterTest, NumbersAreAlwaysJsonNumbers) {
    const struct {
        double in;
        const char* out;
    } cases[] = {{12.0, "12.0"}, {72.5, "72.5"},     {-3.25, "-3.25"},   {0.00001, "0.0"},
                 {-0.0, "0.0"},  {1.0 / 0.0, "0.0"}, {0.0 / 0.0, "0.0"}, {1e20, "100000000000000000000.0"}};
    for (const auto& c : cases) EXPECT_EQ(JsonNumber(c.in), c.out) << c.in;
}

// A line holding only "" is a row with one empty field, while a blank line gives no row. A quote
// opens a quoted field only at the field's start; later in an unquoted field it is plain text.
TEST(CsvReaderTest, SpreadsheetFilesReadAsRows) {
    const struct {
        const char* name;
        std::string text;
        std::vector<CsvRow> rows;
    } cases[] = {
        {"plain, LF", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
        {"CR LF, no final ending", "a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}},
        {"byte order mark", "\xEF\xBB\xBFkey\nv\n", {{"key"}, {"v"}}},
        {"quotes", "\"a,b\",\"say \"\"hi\"\"\",\"line\nbreak\"\n", {{"a,b", "say \"hi\"", "line\nbreak"}}},
        {"empty fields", ",x,\n\"\"\n", {{"", "x", ""}, {""}}},
        {"empty lines give no rows", "a\n\n\r\nb\n", {{"a"}, {"b"}}},
        {"quote inside a field is text", "ab\"c,d\n", {{"ab\"c", "d"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseCsv(c.text), c.rows) << c.name;
    // A quote still open at the end of the text, or text after a closing quote, fails the whole
    // parse instead of giving partial rows.
    EXPECT_THROW(ParseCsv("a,\"open\n"), CommandFailure);
    EXPECT_THROW(ParseCsv("\"closed\"text\n"), CommandFailure);
}

TEST(ArgumentsTest, OptionsValuesAndMistakes) {
    // "output" takes one value, "set" takes a value and may be repeated, and "json" is a flag
    // without a value.
    const std::vector<OptionSpec> specs = {{"output", true}, {"set", true, true}, {"json", false}};
    // Covers both spellings of a value, "--set K=1" and "--set=L=2"; the latter splits at the
    // first "=" only, leaving "L=2". After the bare "--", the last "--set" is a positional
    // argument.
    const ParsedArguments parsed = ParseArguments(
        {"--output=a.pdf", "--set", "K=1", "file", "--set=L=2", "--json", "--", "--set"}, specs);
    EXPECT_EQ(parsed.Value("output"), "a.pdf");
    EXPECT_EQ(parsed.Values("set"), (std::vector<std::string>{"K=1", "L=2"}));
    EXPECT_TRUE(parsed.Has("json"));
    EXPECT_EQ(parsed.Positional(), (std::vector<std::string>{"file", "--set"}));
    // "help" is accepted although specs does not list it.
    EXPECT_TRUE(ParseArguments({"--help"}, specs).Has("help"));
    EXPECT_THROW(parsed.Required("missing"), UsageError);

    // In order: an unknown option, an unknown short one, a missing value, a second value for an
    // option that may not repeat, and a value given to a flag.
    const std::vector<std::vector<std::string>> mistakes = {
        {"--bogus"}, {"-x"}, {"--output"}, {"--output", "a", "--output", "b"}, {"--json=yes"}};
    for (const auto& args : mistakes) EXPECT_THROW(ParseArguments(args, specs), UsageError) << args.front();
}

}  // namespace
