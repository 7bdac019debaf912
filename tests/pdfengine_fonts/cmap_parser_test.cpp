/*
 * Feeds small CMap programs to CMap::Parse and checks the lookups on the result: code to text,
 * text back to code, code to CID, and the number of bytes the next code takes. Lookups of text and
 * CIDs take the byte length beside the code. Programs that name other programs go through a
 * resolver, which parses the named one in turn with the depth it was handed. The later tests cover
 * bounds on references and entries, and damaged input that must still give a usable map.
 */
#include "pdfengine/fonts/cmap_parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "font_test_support.h"
#include "pdfengine/limits.h"

namespace {

using fonttest::Utf8;
using pdfengine::CMap;
using pdfengine::kMaxCMapEntries;
using pdfengine::kMaxCMapUses;

constexpr const char* kToUnicode = R"(/CIDInit /ProcSet findresource begin
12 dict begin begincmap
/CMapName /Adobe-Identity-UCS def
1 begincodespacerange <0000> <FFFF> endcodespacerange
4 beginbfchar
<0003> <0020>
<0010> <00660069>
<0011> <D83DDE00>
<0012> <0000>
endbfchar
3 beginbfrange
<0020> <0022> <0041>
<0030> <0032> [<0078> <00660066> /Euro]
<00FE> <0101> <00FE>
endbfrange
endcmap CMapName currentdict /CMap defineresource pop end end)";

TEST(CMapParser, ToUnicodeCharsRangesArraysAndSurrogates) {
    const CMap map = CMap::Parse(kToUnicode);
    // In a plain range the text is the start plus the offset: 0x0022 gives 0x0041 + 2 = "C". In an
    // array range each code takes its own element, and the third one is a glyph name that must
    // resolve to U+20AC. An empty text means the code has no mapping.
    const struct {
        uint32_t code;
        const char* text;
    } cases[] = {
        {0x0003, " "},      {0x0010, "fi"},     {0x0011, "\U0001F600"}, {0x0020, "A"},
        {0x0022, "C"},      {0x0030, "x"},      {0x0031, "ff"},         {0x0032, "\u20AC"},
        {0x00FE, "\u00FE"}, {0x0101, "\u0101"},  // a range across the last byte
        {0x0023, ""},       {0x0004, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8(map.Unicode(c.code, 2)), c.text) << std::hex << c.code;
    // U+0000 is kept as written; the font decoders treat it as "no text".
    EXPECT_EQ(map.Unicode(0x0012, 2), std::u16string(1, u'\0'));
    // A simple font whose map writes two-byte codes.
    EXPECT_EQ(Utf8(map.Unicode(0x20, 1)), "A");
    // The reverse lookup yields the code first and its byte length second.
    auto space = map.CodeOfText(u" ");
    ASSERT_TRUE(space);
    EXPECT_EQ(space->first, 3u);
}

// A code mapped to a C0 white-space character draws a blank glyph: it reads as a space, as viewers show it
// (the Qt-based HTML converter maps its space glyph to U+0009). Ranges over several codes keep their text.
TEST(CMapParser, WhitespaceControlCharactersReadAsSpaces) {
    const CMap map = CMap::Parse(
        "2 beginbfchar <0003> <0009> <0004> <000D> endbfchar "
        "3 beginbfrange <0005> <0005> <000A> <0006> <0007> [<000B> <0041>] <0010> <0011> <0009> endbfrange");
    for (uint32_t code : {0x03u, 0x04u, 0x05u, 0x06u}) EXPECT_EQ(Utf8(map.Unicode(code, 2)), " ") << code;
    EXPECT_EQ(Utf8(map.Unicode(0x07, 2)), "A");
    // 0x11 is the second code of its range, so it gets 0x0009 + 1 = U+000A and stays a newline.
    EXPECT_EQ(map.Unicode(0x11, 2), std::u16string(1, u'\n'));
    // Codes 3 to 6 now read as a space; the lookup has to return 3.
    auto space = map.CodeOfText(u" ");
    ASSERT_TRUE(space);
    EXPECT_EQ(space->first, 3u);
}

TEST(CMapParser, RangesIncrementTheLastCharacterOfSurrogatesAndLigatures) {
    // Only the last UTF-16 unit moves: D83D DE00 plus 2 is D83D DE02, and 0066 0069 plus 1 is 0066
    // 006A, "fj".
    const CMap map = CMap::Parse(
        "1 beginbfrange <10> <12> <D83DDE00> endbfrange 1 beginbfrange <20> <21> <00660069> endbfrange");
    EXPECT_EQ(Utf8(map.Unicode(0x12, 1)), "\U0001F602");
    EXPECT_EQ(Utf8(map.Unicode(0x21, 1)), "fj");
}

TEST(CMapParser, MixedCodespaceSplitsOneAndTwoByteCodes) {
    const CMap map = CMap::Parse(R"(2 begincodespacerange <00> <80> <8140> <9FFC> endcodespacerange
        1 begincidrange <20> <7E> 1 endcidrange
        1 begincidchar <8140> 633 endcidchar
        /WMode 1 def)");
    EXPECT_EQ(map.CodeLength("A"), 1);
    EXPECT_EQ(map.CodeLength("\x81\x40"), 2);
    EXPECT_EQ(map.CodeLength("\x81"), 1);      // a truncated code takes what is left
    EXPECT_EQ(map.CodeLength("\xA0\x41"), 1);  // outside every range: the shortest length
    // The range starts at CID 1 for 0x20, so 0x41 gives 1 + 33 = 34.
    EXPECT_EQ(map.Cid('A', 1), 34u);
    EXPECT_EQ(map.Cid(0x8140, 2), 633u);
    // 0x8141 lies inside the codespace but no entry maps it, so the result is empty, not CID 0.
    EXPECT_FALSE(map.Cid(0x8141, 2));
    EXPECT_EQ(map.WMode(), 1);
}

// A resolver over named programs that parses what it finds, as the predefined CMaps are resolved.
struct NamedPrograms {
    // The transparent comparator lets find() take the string_view without building a string.
    std::map<std::string, std::string, std::less<>> programs;
    int calls = 0;
    // The returned function keeps a pointer to this object, so the object must outlive each Parse
    // that uses it. Passing the depth on keeps one count along a chain of references; otherwise a
    // program that names itself would start afresh at each step. An unknown name gives null.
    CMap::Resolver Resolver() {
        return [this](std::string_view name, int depth) -> std::shared_ptr<const CMap> {
            ++calls;
            auto found = programs.find(name);
            if (found == programs.end()) return nullptr;
            return std::make_shared<const CMap>(CMap::Parse(found->second, Resolver(), depth));
        };
    }
};

TEST(CMapParser, UseCMapInheritsAndCyclesEnd) {
    NamedPrograms named;
    named.programs["Base"] =
        "1 begincodespacerange <0000> <FFFF> endcodespacerange 1 begincidrange <0000> <00FF> 100 endcidrange";
    named.programs["Loop"] = "/Loop usecmap 1 begincidchar <0001> 7 endcidchar";
    const CMap derived = CMap::Parse("/Base usecmap 1 begincidchar <0005> 5 endcidchar", named.Resolver());
    EXPECT_EQ(derived.Cid(5, 2), 5u);    // its own entry wins
    EXPECT_EQ(derived.Cid(6, 2), 106u);  // the rest comes from the base
    // The length is given because the first byte is zero and would end a plain literal.
    EXPECT_EQ(derived.CodeLength(std::string_view("\x00\x06", 2)), 2);
    const CMap loop = CMap::Parse("/Loop usecmap", named.Resolver());
    EXPECT_EQ(loop.Cid(1, 2), 7u);
}

TEST(CMapParser, RepeatedUseCMapIsResolvedAFewTimesOnly) {
    NamedPrograms named;
    named.programs["Base"] = "1 beginbfrange <0020> <007E> <0020> endbfrange";
    std::string program;
    // All 2000 references name the same base, so an unbounded parser would call the resolver 2000
    // times.
    for (int i = 0; i < 2000; ++i) program += "/Base usecmap\n";
    program += "1 beginbfchar <0041> <0042> endbfchar";

    const CMap map = CMap::Parse(program, named.Resolver());

    EXPECT_LE(named.calls, kMaxCMapUses);
    EXPECT_EQ(Utf8(map.Unicode(0x41, 2)), "B");  // its own mapping first
    EXPECT_EQ(Utf8(map.Unicode(0x43, 2)), "C");  // then the base's
    EXPECT_TRUE(map.HasUnicode());
    // "D" is mapped in the base alone, so the reverse lookup has to reach it too. The length is 2
    // because the base writes its codes with four hex digits.
    EXPECT_EQ(map.CodeOfText(u"D"), (std::pair<uint32_t, int>{0x44, 2}));
}

TEST(CMapParser, HugeMapsKeepABoundedNumberOfMappings) {
    std::string program = "100000 begincidchar\n";
    char line[32];
    // Six hex digits make three-byte codes, hence the length 3 in the lookups below. Code n is
    // preceded by n entries, so kMaxCMapEntries + 10 comes after the limit is used up while 5 is
    // well before it.
    for (uint32_t code = 0; code < kMaxCMapEntries + 1000; ++code) {
        std::snprintf(line, sizeof line, "<%06X> %u\n", code, code);
        program += line;
    }
    const CMap map = CMap::Parse(program);
    EXPECT_EQ(map.Cid(5, 3), 5u);
    EXPECT_FALSE(map.Cid(kMaxCMapEntries + 10, 3));
}

TEST(CMapParser, DamagedProgramsKeepWhatParses) {
    const char* damaged[] = {
        "",
        "beginbfchar <01",
        "2 beginbfrange <01> <05> [<0041> endbfrange",
        "1 beginbfchar (unterminated",
        "1 begincodespacerange <00> endcodespacerange 1 beginbfchar <01> <0042> endbfchar",
        "1 beginbfrange <05> <01> <0041> endbfrange 1 beginbfchar <01> <0043>",  // reversed range skipped
        "<<<<<<[[[[ %%% \x00\xff beginbfrange",
    };
    for (const char* program : damaged) {
        const CMap map = CMap::Parse(program);
        (void)map.Unicode(1, 1);
        (void)map.CodeLength("\x01\x02");
    }
    // The skipped range must not take the following section with it, and that section counts
    // although its end operator is absent.
    EXPECT_EQ(Utf8(CMap::Parse(damaged[5]).Unicode(1, 1)), "C");
    EXPECT_EQ(Utf8(CMap::Parse(damaged[4]).Unicode(1, 1)), "B");
}

}  // namespace
