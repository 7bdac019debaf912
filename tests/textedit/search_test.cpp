// FindPattern through the real binding on scripted pages. Records use TextMatrix [12 0 0 12 x y] and
// SpaceWidth 0.25: the space threshold is 1.5 page units, the half-space limit -0.125; each character is
// 6 page units wide.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/app_error.h"
#include "tests/textedit/fake_pdf_harness.h"

namespace {

using Records = std::vector<FakeRecord>;
using MatchStrings = std::vector<std::string>;

// The match works one way: a space in the search text finds this character on the page, but this
// character in the search text does not find a plain space. The soft hyphen and the hyphen behave
// alike.
const std::u16string Nbsp = u"\u00A0";
const std::u16string Shy = u"\u00AD";

// Two records on one baseline: `first` from x = 0, `second` `gap` page units after its end, `drop` lower.
Records TwoRecords(const std::u16string& first, const std::u16string& second, double gap, double drop = 0.0) {
    // Hello and World with a gap of 1.6 start at 0 and 31.6. A positive drop lowers the second
    // baseline, as y grows upwards.
    return {Record(0, 100, first), Record(EndOf(0, first) + gap, 100 - drop, second)};
}

FakeRecord Rotated90(double x, double y, const std::u16string& text) {
    FakeRecord record = Record(0, 0, text);
    // Replaces the whole matrix, including the origin given to Record above. Text now runs upwards
    // at the same size of 12, so widths and thresholds stay as they are for level text.
    record.TextMatrix = Matrix{0, 12, -12, 0, x, y};
    return record;
}

// A match reads "first record-last record:piece/offset", with the template's handle in front when
// it lies in one. The star marks the first match of its run. An offset of -1 means that the match
// begins with the space a piece's advance stands for, and -1/-1 that it begins with the gap before
// the record. So "0-0:3/-1*" starts at the advance of piece 3 in record 0.
struct SearchCase {
    const char* what;
    Records records;
    std::u16string search;
    MatchStrings matches;
};

class SearchTest : public FakePdfTest {
  protected:
    // Sets the page and nothing else, so flags, templates and call counts stay from one search to
    // the next. The list returned is the one the engine keeps, which the new search has replaced.
    MatchStrings Search(const Records& records, const std::u16string& search) {
        Script().Page = FakeContent{records, {}};
        Engine().FindPattern(search);
        return MatchList();
    }
};

TEST_F(SearchTest, RunsGapsAndPieces) {
    // A gap is a space when it is over 1.5 and at most 9.0 units; up to 1.5 the records simply
    // join, and beyond 9.0 the run ends. Inside a record an advance of -0.2 is 2.4 units and a
    // space, while -0.125 is exactly 1.5 and none. A gap behind a real space adds no second one.
    // An empty list expects no match, as for "ab" in "aab", so a change in how the search resumes
    // after a failed partial match shows up here.
    const SearchCase cases[] = {
        {"across two touching records", TwoRecords(u"Hel", u"lo", 0), u"Hello", {"0-1:0/0*"}},
        {"gap 1.6 is a space", TwoRecords(u"Hello", u"World", 1.6), u"Hello World", {"0-1:0/0*"}},
        {"gap 9.0 (six thresholds) is a space",
         TwoRecords(u"Hello", u"World", 9.0),
         u"Hello World",
         {"0-1:0/0*"}},
        {"gap 9.1 breaks the run", TwoRecords(u"Hello", u"World", 9.1), u"Hello World", {}},
        {"gap 1.5 is no space", TwoRecords(u"Hello", u"World", 1.5), u"Hello World", {}},
        {"gap 1.5 joins the words", TwoRecords(u"Hello", u"World", 1.5), u"HelloWorld", {"0-1:0/0*"}},
        {"baseline 2.5 lower breaks", TwoRecords(u"Hello", u"World", 1.6, 2.5), u"Hello World", {}},
        {"baseline 2.0 lower stays", TwoRecords(u"Hello", u"World", 1.6, 2.0), u"Hello World", {"0-1:0/0*"}},
        {"1.6 to the left breaks", TwoRecords(u"Hello", u"World", -1.6), u"HelloWorld", {}},
        {"1.5 to the left continues", TwoRecords(u"Hello", u"World", -1.5), u"HelloWorld", {"0-1:0/0*"}},
        {"piece advance -0.2 is a space",
         {Record(0, 100, {Piece(u"Hello"), Piece(u"World", -0.2f)})},
         u"Hello World",
         {"0-0:0/0*"}},
        {"piece advance -0.125 is none",
         {Record(0, 100, {Piece(u"Hello"), Piece(u"World", -0.125f)})},
         u"HelloWorld",
         {"0-0:0/0*"}},
        {"piece advance -0.125 makes no space",
         {Record(0, 100, {Piece(u"Hello"), Piece(u"World", -0.125f)})},
         u"Hello World",
         {}},
        {"leading space at a record gap", TwoRecords(u"Hello", u"World", 1.6), u" World", {"1-1:-1/-1*"}},
        {"leading space at a piece gap",
         {Record(0, 100, {Piece(u"a"), Piece(u"b"), Piece(u"Hello"), Piece(u"World", -0.2f)})},
         u" World",
         {"0-0:3/-1*"}},
        {"no-break space matches a space", {Record(0, 100, u"a" + Nbsp + u"b")}, u"a b", {"0-0:0/0*"}},
        {"a space does not match a no-break space", {Record(0, 100, u"a b")}, u"a" + Nbsp + u"b", {}},
        {"soft hyphen matches a hyphen", {Record(0, 100, u"co" + Shy + u"op")}, u"co-op", {"0-0:0/0*"}},
        {"a search text that begins with a hyphen finds a soft hyphen",
         {Record(0, 100, u"co" + Shy + u"op")},
         u"-op",
         {"0-0:0/2*"}},
        {"a search text that begins with a space finds a no-break space",
         {Record(0, 100, u"a" + Nbsp + u"b")},
         u" b",
         {"0-0:0/1*"}},
        {"a hyphen does not match a soft hyphen", {Record(0, 100, u"co-op")}, u"co" + Shy + u"op", {}},
        {"trailing no-break space ends the match",
         {Record(0, 100, u"xab" + Nbsp + u"c")},
         u"ab ",
         {"0-0:0/1*"}},
        {"ab in aab", {Record(0, 100, u"aab")}, u"ab", {}},
        {"aa in aaaa, no overlap", {Record(0, 100, u"aaaa")}, u"aa", {"0-0:0/0*", "0-0:0/2"}},
        {"aa in aaa", {Record(0, 100, u"aaa")}, u"aa", {"0-0:0/0*"}},
        {"case counts", {Record(0, 100, u"HELLO hello")}, u"hello", {"0-0:0/6*"}},
        {"partial match failing in record 3",
         {Record(0, 100, u"x"), Record(6, 100, u"y"), Record(12, 100, u"Hel"), Record(30, 100, u"pHello")},
         u"Hello",
         {"3-3:0/1*"}},
        {"gap before piece 1 gives up ab",
         {Record(0, 100, {Piece(u"ab"), Piece(u"abc", -0.2f)})},
         u"abc",
         {"0-0:1/0*"}},
        {"two matches on one run, the second not first in it",
         {Record(0, 100, u"Hello"), Record(31.6, 100, u"Hello")},
         u"Hello",
         {"0-0:0/0*", "1-1:0/0"}},
        {"a piece gap right behind a space is the same word break",
         {Record(0, 100, {Piece(u"Spaced "), Piece(u"out", -0.3f)})},
         u"Spaced out",
         {"0-0:0/0*"}},
        {"a record gap right behind a space is the same word break",
         TwoRecords(u"Hello ", u"World", 1.6),
         u"Hello World",
         {"0-1:0/0*"}},
        {"begins inside a long piece, behind pieces without its first character",
         {Record(0, 100, {Piece(u"Several words"), Piece(u"then", -0.2f), Piece(u"Harbor Light", -0.2f)})},
         u"then Harbor",
         {"0-0:1/0*"}},
        {"begins in the last units of a long piece ending in a space",
         TwoRecords(u"Now say hi ", u"World", 1.6),
         u"hi World",
         {"0-1:0/8*"}},
        {"begins in a later piece of a kerned line, behind pieces that are not",
         {Record(0, 100,
                 {Piece(u"Some long wo"), Piece(u"rds, then", 0.05f), Piece(u" Ha", 0.05f),
                  Piece(u"rbor", 0.05f)})},
         u"Harbor",
         {"0-0:2/1*"}},
        {"pieces without characters between",
         {Record(0, 100, {Piece(u"abc"), Piece(u"", 0.05f), Piece(u"", 0.05f), Piece(u"xHello", 0.05f)})},
         u"Hello",
         {"0-0:3/1*"}},
        {"a first character opening a piece",
         {Record(0, 100, {Piece(u"ab c"), Piece(u"Hello", 0.05f)})},
         u"Hello",
         {"0-0:1/0*"}},
        {"a first character at the end of one piece, the rest in the next",
         {Record(0, 100, {Piece(u"eight un"), Piece(u"its and H"), Piece(u"ello")})},
         u"Hello",
         {"0-0:1/8*"}},
        {"a run break starts a new run",
         {Record(0, 100, u"Hello"), Record(0, 80, u"Hello")},
         u"Hello",
         {"0-0:0/0*", "1-1:0/0*"}},
    };
    // The same whether a record's characters lie in one block (the search passes over such pieces as one
    // text) or piece by piece apart.
    for (const bool oneBlock : {false, true}) {
        // Search does not reset the script, so the setting holds for the whole inner loop.
        Script().TextsInOneBlock = oneBlock;
        for (const SearchCase& c : cases)
            EXPECT_EQ(Search(c.records, c.search), c.matches) << c.what << (oneBlock ? ", in one block" : "");
    }
}

TEST_F(SearchTest, ThresholdComesFromThePreviousRecord) {
    // A wide space in the second record's font changes nothing: the gap is judged by the first record's.
    Records records = TwoRecords(u"Hello", u"World", 1.6);
    // Judged by this record the threshold would be 1.0 * 12 / 2 = 6, the gap of 1.6 would be no
    // space, and the search would find nothing.
    records[1].SpaceWidth = 1.0f;
    EXPECT_EQ(Search(records, u"Hello World"), MatchStrings{"0-1:0/0*"});
    // Built anew, so that the second record has its usual space width again and the first alone
    // differs.
    records = TwoRecords(u"Hello", u"World", 1.6);
    records[0].SpaceWidth = 1.0f;  // threshold 6: the gap is no space
    EXPECT_EQ(Search(records, u"HelloWorld"), MatchStrings{"0-1:0/0*"});
}

TEST_F(SearchTest, DirectionOfTheBaseline) {
    // The second record continues the string exactly but is turned by one degree.
    Records turned = TwoRecords(u"Hel", u"lo", 0);
    const double r = 3.14159265358979323846 / 180.0;
    // The origin 18 is just where "Hel" ends, so with no gap at all the direction is the one thing
    // that can break the run.
    turned[1].TextMatrix =
        Matrix{12 * std::cos(r), 12 * std::sin(r), -12 * std::sin(r), 12 * std::cos(r), 18, 100};
    EXPECT_EQ(Search(turned, u"Hello"), MatchStrings{});

    // Text turned by 90 degrees: a record 1.6 units from the previous end in any direction is a space.
    const double end = 100 + 30;  // 'Hello' runs up from (50, 100)
    // For turned text the distance counts and not its direction. Even 1.6 backwards (end - 1.6) or
    // sideways is a space here, although 1.6 to the left ends a run of level text.
    const struct { double x, y; } origins[] = {{50, end + 1.6}, {50, end - 1.6}, {51.6, end}, {48.4, end}};
    for (const auto& origin : origins) {
        Records up = {Rotated90(50, 100, u"Hello"), Rotated90(origin.x, origin.y, u"World")};
        EXPECT_EQ(Search(up, u"Hello World"), MatchStrings{"0-1:0/0*"}) << origin.x << "," << origin.y;
    }
    // The upper limit holds for turned text too: 9.1 is beyond six thresholds.
    Records far = {Rotated90(50, 100, u"Hello"), Rotated90(50, end + 9.1, u"World")};
    EXPECT_EQ(Search(far, u"Hello World"), MatchStrings{});
}

TEST_F(SearchTest, SingularRecordsBreakTheRunAndAreNeverMatched) {
    FakeRecord flat = Record(18, 100, u"lo");
    // With the first two values zero the determinant is 0, so the matrix cannot be inverted and
    // gives the text no direction.
    flat.TextMatrix = Matrix{0, 0, 0, 12, 18, 100};  // horizontal scaling of zero
    // "Hel" ends at 18, where the last record starts, so without the flat record between them the
    // two would join to Hello.
    EXPECT_EQ(Search({Record(0, 100, u"Hel"), flat, Record(18, 100, u"lo")}, u"Hello"), MatchStrings{});
    // The flat record holds "lo" as well, yet just record 2 is reported, and as the first match of
    // a new run.
    EXPECT_EQ(Search({Record(0, 100, u"Hel"), flat, Record(18, 100, u"lo")}, u"lo"),
              MatchStrings{"2-2:0/0*"});
    FakeRecord empty = Record(0, 100, u"Hello");
    // Here the text matrix is sound and the CTM is zero; one singular matrix of the two is enough
    // to rule a record out.
    empty.CTM = Matrix{0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Search({empty, Record(0, 100, u"Hello")}, u"Hello"), MatchStrings{"1-1:0/0*"});
}

TEST_F(SearchTest, EmptySearchStringLeavesMatchesAlone) {
    ASSERT_EQ(Search({Record(0, 100, u"aaaa")}, u"aa").size(), 2u);
    // Taken before the bad call, so the comparison at the end shows that the empty text is refused
    // before any library call.
    const size_t calls = Script().Calls.size();
    try {
        Engine().FindPattern(u"");
        FAIL() << "no exception";
    } catch (const AppError& e) {
        EXPECT_STREQ(e.what(), "The search text cannot be an empty string!");
    }
    // The two matches of the earlier search survive, so a refused search costs the caller nothing.
    EXPECT_EQ(MatchList().size(), 2u);
    EXPECT_EQ(Script().Calls.size(), calls);  // the library was not asked
}

TEST_F(SearchTest, PageWithoutText) {
    EXPECT_EQ(Engine().FindPattern(u"Hello"), 0);
    // The templates are asked for even when the page itself has no text, since matches may lie in
    // them alone.
    EXPECT_EQ(CallNames(), "InitStack GetPageText GetTemplCount");
}

class TemplateSearchTest : public FakePdfTest {
  protected:
    // `uses` lists the handles of the templates this one draws, which is how the tests build
    // nesting and cycles.
    void AddTemplate(int32_t handle, const std::u16string& text, std::vector<int32_t> uses = {}) {
        Script().Templates[handle] = FakeContent{{Record(0, 100, text)}, std::move(uses)};
    }
    int32_t Scans(int32_t handle) const {
        int32_t n = 0;
        // Reading a content starts with one InitStack made while it is current, so these calls
        // count its scans. The comparison adds 1 or 0.
        for (const FakeCall& call : CallsNamed("InitStack")) n += call.Content == handle;
        return n;
    }
};

TEST_F(TemplateSearchTest, EachTemplateOnceDepthFirst) {
    // Page: text, then T10 (which uses T11), T11 again and T12; T10 twice.
    Script().Page = FakeContent{{Record(0, 100, u"key")}, {10, 11, 10, 12}};
    AddTemplate(10, u"key key", {11});
    AddTemplate(11, u"key");
    AddTemplate(12, u"a key");
    // One match on the page, two in T10 and one each in T11 and T12. T11 is reached inside T10, so
    // its match comes before that of T12.
    EXPECT_EQ(Engine().FindPattern(u"key"), 5);
    EXPECT_EQ(MatchList(),
              (MatchStrings{"0-0:0/0*", "10:0-0:0/0*", "10:0-0:0/4", "11:0-0:0/0*", "12:0-0:0/2*"}));
    for (int32_t handle : {10, 11, 12}) EXPECT_EQ(Scans(handle), 1) << handle;
    EXPECT_EQ(Script().Open, std::vector<int32_t>{-1});  // every template ended
    // Four uses on the page and one inside T10. A repeated use is opened and closed again, but
    // neither scanned nor followed further, or there would be more than five.
    EXPECT_EQ(CallsNamed("EditTemplate").size(), 5u);
    EXPECT_EQ(CallsNamed("EndTemplate").size(), 5u);
}

TEST_F(TemplateSearchTest, LaterSearchesScanTemplatesAgain) {
    Script().Page = FakeContent{{}, {7}};
    AddTemplate(7, u"Hello");
    EXPECT_EQ(Engine().FindPattern(u"Hello"), 1);
    EXPECT_EQ(Engine().FindPattern(u"Hello"), 1);
    EXPECT_EQ(Engine().FindPattern(u"ell"), 1);
    // What has been scanned is remembered for one search only; otherwise the second and third
    // would miss the match.
    EXPECT_EQ(Scans(7), 3);
}

TEST_F(TemplateSearchTest, CyclesEndAndNestingIsBounded) {
    Script().Page = FakeContent{{}, {1}};
    AddTemplate(1, u"x", {2});
    // T2 leads back to T1 and to itself, so a search that followed each use would not end. Each is
    // scanned once, which gives two matches.
    AddTemplate(2, u"x", {1, 2});
    EXPECT_EQ(Engine().FindPattern(u"x"), 2);
    EXPECT_EQ(Script().Open, std::vector<int32_t>{-1});
    EXPECT_TRUE(Engine().SearchedWhole()) << "a cycle hides nothing";

    // A chain 100 deep: only the first MaxTemplateDepth levels are entered, and the search says so.
    Script().Reset();
    Script().Page = FakeContent{{}, {1}};
    // Each level has one match and uses the next, so the number of matches equals the number of
    // levels entered. The last handle, 101, has no content, but the search stops long before it.
    for (int32_t level = 1; level <= 100; ++level) AddTemplate(level, u"x", {level + 1});
    EXPECT_EQ(Engine().FindPattern(u"x"), CPDFEditText::MaxTemplateDepth);
    EXPECT_EQ(Script().Open, std::vector<int32_t>{-1});
    EXPECT_FALSE(Engine().SearchedWhole());
    // The number is spelled out here, while the counts around it use MaxTemplateDepth.
    EXPECT_EQ(Engine().UnsearchedReason(), "templates nested deeper than 32 levels");

    // Exactly MaxTemplateDepth levels: everything was searched.
    Script().Reset();
    Script().Page = FakeContent{{}, {1}};
    for (int32_t level = 1; level <= CPDFEditText::MaxTemplateDepth; ++level)
        AddTemplate(level, u"x",
                    level < CPDFEditText::MaxTemplateDepth ? std::vector<int32_t>{level + 1}
                                                           : std::vector<int32_t>{});
    // The deepest level uses nothing, so no content is cut off and reaching the limit does not
    // make the search partial.
    EXPECT_EQ(Engine().FindPattern(u"x"), CPDFEditText::MaxTemplateDepth);
    EXPECT_TRUE(Engine().SearchedWhole());
}

TEST_F(TemplateSearchTest, AContentNotReadWholeMakesTheSearchPartialWithTheLibrarysReason) {
    Script().Page = FakeContent{{Record(0, 100, u"key")}, {10, 11}};
    AddTemplate(10, u"key");
    AddTemplate(11, u"other");
    // Keyed by the template's handle; the text must come back from UnsearchedReason unchanged.
    Script().NotReadWhole[11] = "template 11 could not be read whole: too many operators";
    // A content read in part raises no exception: the matches on the page and in T10 are still
    // returned, and SearchedWhole alone tells the caller that some may be missing.
    EXPECT_EQ(Engine().FindPattern(u"key"), 2);
    EXPECT_FALSE(Engine().SearchedWhole());
    EXPECT_EQ(Engine().UnsearchedReason(), "template 11 could not be read whole: too many operators");

    // The next search starts afresh.
    Script().NotReadWhole.clear();
    EXPECT_EQ(Engine().FindPattern(u"key"), 2);
    EXPECT_TRUE(Engine().SearchedWhole());
}

TEST_F(TemplateSearchTest, LibraryFailuresRaiseMinusOne) {
    auto expectMinusOne = [&](const char* what) {
        try {
            Engine().FindPattern(u"key");
            ADD_FAILURE() << what << ": no exception";
        } catch (const AppError& e) {
            EXPECT_STREQ(e.what(), "-1") << what;
        }
    };
    Script().Page = FakeContent{{Record(0, 100, u"key")}, {10}};
    AddTemplate(10, u"key", {11});
    AddTemplate(11, u"key");
    // A search without failures comes first, so there is an old list of three matches that the
    // failing one must not leave behind.
    ASSERT_EQ(Engine().FindPattern(u"key"), 3);

    // Call counts go on over several searches, so a failure is set relative to the calls made so
    // far.
    Script().FailInitStackCall = Script().CallCounts["InitStack"] + 1;  // the page's
    expectMinusOne("page stack");
    // The old matches are dropped before the first library call can fail.
    EXPECT_EQ(MatchList(), MatchStrings{});

    Script().FailInitStackCall = 0;
    // The first EditTemplate of the next search opens T10 and the second T11.
    Script().FailEditTemplateCall = Script().CallCounts["EditTemplate"] + 2;  // T11, inside T10
    expectMinusOne("nested template");
    // Matches found before the failure stay in the list: those of the page and of T10, which was
    // scanned before its nested template was opened.
    EXPECT_EQ(MatchList(), (MatchStrings{"0-0:0/0*", "10:0-0:0/0*"}));
    EXPECT_EQ(Script().Open,
              (std::vector<int32_t>{-1, 10}));  // left open, as the caller abandons the instance

    Script().FailEditTemplateCall = 0;
    // The failed search left T10 open, so the script is put back to the page alone before the next
    // one.
    Script().Open = {-1};
    // The page takes the first stack call and T10 the second, so T10 is opened but not scanned and
    // the page's match is the only one kept.
    Script().FailInitStackCall = Script().CallCounts["InitStack"] + 2;  // T10's
    expectMinusOne("template stack");
    EXPECT_EQ(MatchList(), MatchStrings{"0-0:0/0*"});
}

}  // namespace
