// ReplacePattern through the real binding on scripted pages, judged by the page it leaves: every baseline's
// characters in x order, gaps shown as "[1.6]" (page units). Records use TextMatrix [12 0 0 12 x y],
// SpaceWidth 0.25 (space threshold 1.5 page units); every character, old or written, is 6 page units wide.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/app_error.h"
#include "tests/textedit/fake_pdf_harness.h"

namespace {

using Records = std::vector<FakeRecord>;

// On screen this character looks like an ordinary space, so the escape keeps the two apart in the
// tables below.
const std::u16string Nbsp = u"\u00A0";
const std::u16string Shy = u"\u00AD";

// Records laid out one after the other on the baseline y = 100, each `gap` page units after the previous.
Records Line(std::initializer_list<std::pair<std::u16string, double>> parts) {
    Records records;
    double x = 0.0;
    for (const auto& [text, gap] : parts) {
        // A gap runs from the end of one record to the start of the next, so a negative one makes
        // them overlap. {Hello, 0}, {World, 1.6} gives origins 0 and 31.6, as five characters take
        // 30 units.
        x += gap;
        records.push_back(Record(x, 100, text));
        x = EndOf(x, text);
    }
    return records;
}

struct ReplaceCase {
    const char* what;
    Records records;
    std::u16string search;
    std::u16string replacement;
    int32_t matches;
    std::string page;  // baselines top first, joined by " | "
};

// Script() holds the faked page and records what the library was asked to do; Engine() is the code
// under test, working on that page.
class ReplaceTest : public FakePdfTest {
  protected:
    // Each case starts from a reset script, so removals, writes and calls read after Check belong
    // to that case. A test must read them before its next Check.
    void Check(const ReplaceCase& c) {
        Script().Reset();
        Script().Fonts[1] = FakeFont{};
        Script().Page = FakeContent{c.records, {}};
        EXPECT_EQ(FindAndReplace(c.search, c.replacement, c.matches), c.page) << c.what << "\n" << CallLog();
    }
};

TEST_F(ReplaceTest, TheRestOfTheRunFollowsTheNewText) {
    // Advances count in text units, negative ones to the right: -0.2 * 12 shows as [2.4]. An
    // advance between matched characters goes with them, as 0.08 and 0.09 in WAVE do, while one in
    // front of the match or behind it stays. A match that starts at a record gap replaces the gap
    // when it is first in its run ("Hello Earth"); reached through the chain, it keeps the gap and
    // writes its own space behind it ("[1.6] Earth").
    const ReplaceCase cases[] = {
        {"empty new text closes up", Line({{u"Say Hello World", 0}}), u"Hello ", u"", 1, "Say World"},
        {"longer, over records", Line({{u"Dear Bob", 0}, {u", welcome", 0}, {u"next", 1.6}}), u"Bob",
         u"Roberta", 1, "Dear Roberta, welcome[1.6]next"},
        {"shorter, over records", Line({{u"Dear Bob", 0}, {u", welcome", 0}, {u"next", 1.6}}), u"Bob", u"B",
         1, "Dear B, welcome[1.6]next"},
        {"a gap that is no space is kept", Line({{u"Dear Bob", 0}, {u"!", 1.0}}), u"Bob", u"Roberta", 1,
         "Dear Roberta[1.0]!"},
        {"kerning inside the match goes with it",
         {Record(0, 100, {Piece(u"W"), Piece(u"A", 0.08f), Piece(u"VE", 0.09f), Piece(u"Tide", -0.2f)})},
         u"WAVE",
         u"Ada",
         1,
         "Ada[2.4]Tide"},
        {"spacing after a space in the matched text",
         {Record(0, 100, {Piece(u"Spaced "), Piece(u"out", -0.3f), Piece(u" for", 0)})},
         u"Spaced out",
         u"Wide",
         1,
         "Wide for"},
        {"a match over two touching records", Line({{u"Hel", 0}, {u"lo there", 0}}), u"Hello", u"Bye", 1,
         "Bye there"},
        {"a match over two records with a small gap (kerning inside the old text goes with it)",
         Line({{u"Hel", 0}, {u"lo there", 1.0}}), u"Hello", u"Bye", 1, "Bye there"},
        {"a match over two records, the gap its space", Line({{u"Hello", 0}, {u"World again", 1.6}}),
         u"Hello World", u"Hi", 1, "Hi again"},
        {"a match over three records", Line({{u"a He", 0}, {u"l", 0}, {u"lo b", 0}}), u"Hello", u"XY", 1,
         "a XY b"},
        {"three matches on one run, one chain",
         Line({{u"Tom", 0}, {u" and ", 0}, {u"Tom", 0}, {u" or ", 0}, {u"Tom", 0}, {u"!", 0}}), u"Tom",
         u"Thomas", 3, "Thomas and Thomas or Thomas!"},
        {"matches on two runs",
         {Record(0, 100, u"Tom is"), Record(0, 80, u"Tom")},
         u"Tom",
         u"Thomas",
         2,
         "Thomas is | Thomas"},
        {"the match at a record gap, first in its run", Line({{u"Hello", 0}, {u"World", 1.6}}), u" World",
         u" Earth", 1, "Hello Earth"},
        {"the match at a record gap, reached through the chain",
         Line({{u"Hi", 0}, {u"World", 1.6}, {u"World", 1.6}}), u" World", u" Earth", 2,
         "Hi Earth[1.6] Earth"},
        // pdfTeX ends the TJ at a colour change and opens the next one with the word space.
        {"a match in a record that opens with a displacement",
         {Record(0, 100, u"Look"),
          Record(EndOf(0, u"Look"), 100, {Piece(u"Limited", -0.3f), Piece(u" badge")})},
         u"Limited",
         u"Rare",
         1,
         "Look[3.6]Rare badge"},
        {"the same, reached through the chain",
         {Record(0, 100, u"Tom"), Record(EndOf(0, u"Tom"), 100, {Piece(u"Tom", -0.3f), Piece(u"!")})},
         u"Tom",
         u"Thomas",
         2,
         "Thomas[3.6]Thomas!"},
        // A line an earlier replacement split into two records: the kept words in front of the next match
        // follow the new text before them.
        {"pieces in front of a match reached through the chain",
         {Record(0, 100, u"Tom met "),
          Record(EndOf(0, u"Tom met "), 100, {Piece(u"the "), Piece(u"Tom", -0.05f), Piece(u" again")})},
         u"Tom",
         u"Thomas",
         2,
         "Thomas met the [0.6]Thomas again"},
        {"a no-break space the search took for a space goes with the match",
         Line({{u"a" + Nbsp + u"b c", 0}}), u"a b", u"X", 1, "X c"},
        {"a soft hyphen the search took for a hyphen goes with the match", Line({{u"co" + Shy + u"op!", 0}}),
         u"co-op", u"X", 1, "X!"},
    };
    for (const ReplaceCase& c : cases) Check(c);
}

// World stays where it was, so the gap grows by what the first word loses. Hello to Hi is 18 units
// shorter, which turns 9.1 into 27.1 and -1.6 into 16.4.
TEST_F(ReplaceTest, RecordsThatEndTheContinuationStayAsTheyWere) {
    // Each case lies just past one limit of a run; the second table holds the nearest values that
    // still continue it. Six thresholds are 6 * 1.5 = 9.0 units.
    const ReplaceCase cases[] = {
        {"baseline 2.5 lower",
         {Record(0, 100, u"Hello"), Record(30, 97.5, u"World")},
         u"Hello",
         u"Hi",
         1,
         "Hi | World"},
        {"gap beyond six thresholds", Line({{u"Hello", 0}, {u"World", 9.1}}), u"Hello", u"Hi", 1,
         "Hi[27.1]World"},
        {"record further left than the threshold", Line({{u"Hello", 0}, {u"World", -1.6}}), u"Hello", u"Hi",
         1, "Hi[16.4]World"},
    };
    for (const ReplaceCase& c : cases) {
        Check(c);
        // A World written again at its old place would leave the same page string, so the number
        // of removals is what shows that it was not touched.
        ASSERT_EQ(Script().Removals.size(), 1u) << c.what;  // only the match's record
    }
    // The other side of each bound: the record follows the new text at its gap.
    const ReplaceCase continuing[] = {
        {"baseline 2.0 lower",
         {Record(0, 100, u"Hello"), Record(31, 98, u"World")},
         u"Hello",
         u"Hi",
         1,
         "Hi[1.0]World"},  // rewritten on the new text's baseline
        {"gap of six thresholds", Line({{u"Hello", 0}, {u"World", 9.0}}), u"Hello", u"Hi", 1, "Hi[9.0]World"},
        {"record as far left as the threshold", Line({{u"Hello", 0}, {u"World", -1.5}}), u"Hello", u"Hi", 1,
         "Hi[-1.5]World"},
    };
    for (const ReplaceCase& c : continuing) {
        Check(c);
        // Both records are taken out and written again, which is how World can move left with the
        // shorter word.
        EXPECT_EQ(Script().Removals.size(), 2u) << c.what;
    }

    // A record in another direction.
    FakeRecord turned = Record(30, 100, u"World");
    const double r = 3.14159265358979323846 / 180.0;
    // A turn by r at the usual size of 12, with the origin at x = 30 where Hello ends. Position
    // and size would continue the run, so the direction alone ends it.
    turned.TextMatrix =
        Matrix{12 * std::cos(r), 12 * std::sin(r), -12 * std::sin(r), 12 * std::cos(r), 30, 100};
    Script().Reset();
    Script().Fonts[1] = FakeFont{};
    Script().Page = FakeContent{{Record(0, 100, u"Hello"), turned}, {}};
    // ReplacePattern takes just the new text and works on the matches the engine kept from this
    // search, so the search has to come first.
    ASSERT_EQ(Engine().FindPattern(u"Hello"), 1);
    Engine().ReplacePattern(u"Hi");
    ASSERT_EQ(Script().Removals.size(), 1u);
    EXPECT_EQ(Script().Removals[0].Record, 0);
    ASSERT_EQ(Script().Writes.size(), 1u);
    EXPECT_EQ(Script().Writes[0].Text, u"Hi");
}

// Instead of rewriting a whole record, the replacement can cut it at the piece where the match
// begins. What stands before the cut keeps its original operators; the new text and the rest of
// the record are written behind it.
TEST_F(ReplaceTest, PiecesBeforeTheMatchStayInTheContent) {
    // The match begins in piece 1, behind a kerning of -0.05 (0.6 page units).
    Check({"match in piece 1",
           {Record(0, 100, {Piece(u"ab"), Piece(u"Hello", -0.05f), Piece(u"!", 0.1f)})},
           u"Hello",
           u"Bye",
           1,
           "ab[0.6]Bye[-1.2]!"});
    const auto removals = CallsNamed("ReplacePageTextA");
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0].Args[0], 1);  // CutAtPiece
    EXPECT_EQ(removals[0].Str, "");
    ASSERT_EQ(Script().Writes.size(), 2u);  // "ab" was not written again
    EXPECT_EQ(Script().Writes[0].Text, u"Bye");
    // "ab" ends at 12, and the kerning in front of the match, 0.05 * 12 = 0.6, is kept.
    EXPECT_NEAR(Script().Writes[0].M.x, 12.6, 1e-6);

    // The match begins at the advance of piece 2, which stood for its leading space.
    Check({"match at a piece's advance",
           {Record(0, 100, {Piece(u"ab"), Piece(u"c"), Piece(u"World", -0.2f)})},
           u" World",
           u" Earth",
           1,
           "abc Earth"});
    // The cut falls at the piece whose advance was read as the space. Pieces 0 and 1 stay, and the
    // 2.4 units of that advance go with the old word, so no gap shows before " Earth".
    EXPECT_EQ(CallsNamed("ReplacePageTextA")[0].Args[0], 2);
}

TEST_F(ReplaceTest, SeveralMatchesInOneRecord) {
    // Text between two matches has to survive both replacements. In "xTomTomyTom." the matches
    // start at 1, 4 and 8, so nothing lies between the first two and "y" between the last two. In
    // the John case the middle piece "hn, Jo" ends one match and begins the next, and just its ",
    // " is kept.
    const ReplaceCase cases[] = {
        {"in different pieces",
         {Record(0, 100, {Piece(u"Tom"), Piece(u" and "), Piece(u"Tom", -0.05f)})},
         u"Tom",
         u"Thomas",
         2,
         "Thomas and [0.6]Thomas"},
        {"two in one piece", Line({{u"Tom and Tom", 0}}), u"Tom", u"Thomas", 2, "Thomas and Thomas"},
        {"three in one piece, touching", Line({{u"xTomTomyTom.", 0}}), u"Tom", u"Al", 3, "xAlAlyAl."},
        {"two in one piece, empty new text", Line({{u"a--b--c", 0}}), u"--", u"", 2, "abc"},
        {"a match over pieces, then one in a later piece",
         {Record(0, 100, {Piece(u"Jo"), Piece(u"hn, Jo", -0.05f), Piece(u"hn!", -0.05f)})},
         u"John",
         u"Al",
         2,
         "Al, Al!"},  // the kerning inside a match goes with the replaced characters
        {"a match at the record gap, then one in the same record", Line({{u"Hi", 0}, {u"Tom Tom", 1.6}}),
         u" Tom", u" Al", 2, "Hi Al Al"},
    };
    for (const ReplaceCase& c : cases) Check(c);
}

TEST_F(ReplaceTest, AMatchBeginningWhereThePreviousOneEnds) {
    // Here one record holds the end of a match and the start of the next, so it must be taken out
    // once and serve both. In "ab", "cabc" the second record gives its "c" to the first match and
    // "abc" to the second, leaving "XX".
    const ReplaceCase cases[] = {
        {"in the same piece", Line({{u"Hel", 0}, {u"lo Hello!", 0}}), u"Hello", u"Bye", 2, "Bye Bye!"},
        {"in a later piece",
         {Record(0, 100, u"Hel"), Record(18, 100, {Piece(u"lo "), Piece(u"Hello", -0.05f), Piece(u"!")})},
         u"Hello",
         u"Bye",
         2,
         "Bye [0.6]Bye!"},
        {"touching", Line({{u"ab", 0}, {u"cabc", 0}}), u"abc", u"X", 2, "XX"},
        {"over three records, then two more", Line({{u"ab", 0}, {u"c", 0}, {u"abcab", 0}, {u"c.", 0}}),
         u"abc", u"_", 3, "___."},
    };
    for (const ReplaceCase& c : cases) Check(c);
    // The record was rewritten from its first piece: nothing of it was left in the content.
    for (const FakeRemoval& removal : Script().Removals) EXPECT_EQ(removal.Cut, 0);
}

TEST_F(ReplaceTest, MatchesOnlyInATemplate) {
    Script().Page = FakeContent{{Record(0, 100, u"page text")}, {5}};
    Script().Templates[5] = FakeContent{{Record(0, 50, u"Hello")}, {}};
    ASSERT_EQ(Engine().FindPattern(u"Hello"), 1);
    // Drops the calls made by the search, so that the list below holds those of the replacement
    // alone.
    Script().Calls.clear();
    Engine().ReplacePattern(u"Bye");
    std::string structure;
    for (const FakeCall& call : Script().Calls) {
        // Keeps just the calls that open, flush or close a content, each with the content that was
        // current, -1 being the page.
        if (call.Name == "InitStack" || call.Name == "FlushPageContent" || call.Name == "EditTemplate2" ||
            call.Name == "EndTemplate") {
            structure += call.Name + "(" + std::to_string(call.Content) + ") ";
        }
    }
    // The page gets its stack and its flush even without a match of its own, and it is flushed
    // before the template is opened. EditTemplate2 shows -1 because the page is still current when
    // it is called.
    EXPECT_EQ(structure,
              "InitStack(-1) FlushPageContent(-1) EditTemplate2(-1) InitStack(5) FlushPageContent(5) "
              "EndTemplate(5) ");
    EXPECT_EQ(Lines(5), std::vector<std::string>{"Bye"});
    EXPECT_EQ(Lines(-1), std::vector<std::string>{"page text"});
    EXPECT_EQ(Script().Flushed, (std::vector<int32_t>{-1, 5}));
    // Just the page is left open, so the template was closed again.
    EXPECT_EQ(Script().Open, std::vector<int32_t>{-1});
}

TEST_F(ReplaceTest, PageThenTwoTemplates) {
    Script().Page = FakeContent{{Record(0, 100, u"key")}, {5, 6}};
    Script().Templates[5] = FakeContent{{Record(0, 50, u"a key")}, {}};
    Script().Templates[6] = FakeContent{{Record(0, 50, u"key b")}, {}};
    ASSERT_EQ(Engine().FindPattern(u"key"), 3);
    Script().Calls.clear();
    Engine().ReplacePattern(u"value");
    EXPECT_EQ(Lines(-1), std::vector<std::string>{"value"});
    EXPECT_EQ(Lines(5), std::vector<std::string>{"a value"});
    EXPECT_EQ(Lines(6), std::vector<std::string>{"value b"});
    // Contents are flushed in the order in which the page lists its templates, after the page
    // itself.
    EXPECT_EQ(Script().Flushed, (std::vector<int32_t>{-1, 5, 6}));
    EXPECT_EQ(CallsNamed("EndTemplate").size(), 2u);
    EXPECT_EQ(Script().Open, std::vector<int32_t>{-1});
}

TEST_F(ReplaceTest, ThePageLineFollowsItsNewTextAlsoWhenATemplateMatchComesNext) {
    // The template's match has a lower record number than the page's: it must not end the page's run.
    Script().Page =
        FakeContent{{Record(0, 50, u"x"), Record(0, 100, u"Dear Bob"), Record(48, 100, u", welcome")}, {5}};
    // Record numbers start afresh in each content: Bob is in record 1 of the page but in record 0
    // of this template.
    Script().Templates[5] = FakeContent{{Record(0, 50, u"Bob")}, {}};
    EXPECT_EQ(FindAndReplace(u"Bob", u"Roberta", 2), "Dear Roberta, welcome | x");
    EXPECT_EQ(Lines(5), std::vector<std::string>{"Roberta"});
}

TEST_F(ReplaceTest, LibraryFailuresRaiseMinusOne) {
    struct Case {
        const char* what;
        // A pointer to the counter in FakeState that makes one library function fail, so a single
        // loop serves all the cases.
        int32_t FakeState::*failure;
        // Which call of that function fails, counted from Reset. The search takes stack calls 1
        // and 2, for page and template, so the replacement begins at 3. It flushes nothing and
        // opens templates with EditTemplate, so those counts begin at 1.
        int32_t call;
    } cases[] = {
        {"stack of the page", &FakeState::FailInitStackCall, 3},  // the search made two
        {"stack of the template", &FakeState::FailInitStackCall, 4},
        {"flush of the page", &FakeState::FailFlushCall, 1},
        {"flush of the template", &FakeState::FailFlushCall, 2},
        {"template", &FakeState::FailEditTemplate2Call, 1},
    };
    for (const Case& c : cases) {
        Script().Reset();
        Script().Fonts[1] = FakeFont{};
        Script().Page = FakeContent{{}, {5}};
        Script().Templates[5] = FakeContent{{Record(0, 50, u"Hello")}, {}};
        ASSERT_EQ(Engine().FindPattern(u"Hello"), 1);
        // Set after the search, which has to succeed for ReplacePattern to have a match to work
        // on.
        Script().*c.failure = c.call;
        try {
            Engine().ReplacePattern(u"Bye");
            // ADD_FAILURE notes the missing exception and lets the remaining cases run.
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const AppError& e) {
            EXPECT_STREQ(e.what(), "-1") << c.what;
        }
    }
}

}  // namespace
