// The fit of long values (FitLongValues) through the real binding on scripted pages. Records use TextMatrix
// [12 0 0 12 x y]; every character, old or written, is 6 page units wide at full width.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/textedit/fake_pdf_harness.h"
#include "textedit/line_fit.h"

namespace {

using Records = std::vector<FakeRecord>;

// Records laid out one after the other on the baseline y = 100, each `gap` page units after the previous.
Records Line(std::initializer_list<std::pair<std::u16string, double>> parts, double y = 100) {
    Records records;
    double x = 0.0;
    for (const auto& [text, gap] : parts) {
        x += gap;
        records.push_back(Record(x, y, text));
        x = EndOf(x, text);
    }
    return records;
}

TEST(FitIntoRoom, ScalingFirstThenSizeNeverBelowTheirLimitsNeverAbove1) {
    struct Case {
        double overrun, newWidth, scaling, size;
    } cases[] = {
        {10, 100, 0.90, 1.0},          // scaling alone
        {15, 100, 0.85, 1.0},          // scaling at its limit, just enough
        {20, 100, 0.85, 0.80 / 0.85},  // then the size
        {50, 100, 0.85, 0.85},         // both at their limits: runs past
        {0, 100, 1.0, 1.0},            // ends in its room
        {-5, 100, 1.0, 1.0},           // shorter: never stretched
        {0.005, 100, 1.0, 1.0},        // measuring noise
        {10, 0, 1.0, 1.0},             // no new text to fit (an empty value)
        {NAN, 100, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        const FitFactors f = FitIntoRoom(c.overrun, c.newWidth);
        EXPECT_NEAR(f.Scaling, c.scaling, 1e-12) << c.overrun << " of " << c.newWidth;
        EXPECT_NEAR(f.Size, c.size, 1e-12) << c.overrun << " of " << c.newWidth;
    }
}

class FitTest : public FakePdfTest {
  protected:
    // Finds and replaces with the fit on (or off) on a fresh script of the page.
    std::string Replace(const Records& page, const std::u16string& search, const std::u16string& value,
                        bool fit = true) {
        Script().Reset();
        Script().Fonts[1] = FakeFont{};
        Script().Page = FakeContent{page, {}};
        Engine().FitLongValues = fit;
        const int32_t count = Engine().FindPattern(search);
        return FindAndReplace(search, value, count);
    }

    // Where the text written on the baseline y ends (the farthest glyph end), page units.
    double WrittenEnd(double y = 100) const {
        double end = 0.0;
        for (const FakeWrite& w : Script().Writes) {
            if (std::fabs(w.M.y - y) < 1e-6)
                end = std::max(end, w.M.x + w.M.a * w.CharWidth * static_cast<double>(w.Text.size()));
        }
        return end;
    }

    // The horizontal and vertical scale of every write of `text` (12 is full width and size).
    std::vector<std::pair<double, double>> ScalesOf(const std::u16string& text) const {
        std::vector<std::pair<double, double>> scales;
        for (const FakeWrite& w : Script().Writes)
            if (w.Text == text) scales.emplace_back(w.M.a, w.M.d);
        return scales;
    }
};

// "Dear Bartholomew, welcome" ends at 150: the room of every rewrite of that line.
const Records Greeting = Line({{u"Dear Bartholomew", 0}, {u", welcome", 0}});

TEST_F(FitTest, ALongValueIsCondensedThenMadeSmallerUntilItsLineEndsInItsRoom) {
    struct Case {
        const char* what;
        std::u16string value;
        double scaling, size;  // expected factors
        double end;            // expected end of the rewritten line
    } cases[] = {
        // 12 characters (72) for 11: 6 too long, taken by scaling alone.
        {"scaling alone", u"Bartholomews", 66.0 / 72.0, 1.0, 150.0},
        // 14 characters (84): 18 too long; scaling 85% leaves 71.4, the size takes the rest.
        {"scaling, then size", u"Bartholomewson", 0.85, 66.0 / (84.0 * 0.85), 150.0},
        // 20 characters (120): at 85% x 85% still 120 x 0.7225 = 86.7 wide, 20.7 past the room.
        {"too long even then: runs past", u"Bartholomew Longname", 0.85, 0.85, 84.0 + 120.0 * 0.7225},
    };
    for (const Case& c : cases) {
        const std::string page = Replace(Greeting, u"Bartholomew", c.value);
        EXPECT_EQ(page, "Dear " + std::string(c.value.begin(), c.value.end()) + ", welcome") << c.what;
        ASSERT_EQ(ScalesOf(c.value).size(), 1u) << c.what;
        EXPECT_NEAR(ScalesOf(c.value)[0].first, 12.0 * c.scaling * c.size, 1e-9) << c.what;
        EXPECT_NEAR(ScalesOf(c.value)[0].second, 12.0 * c.size, 1e-9) << c.what;
        EXPECT_NEAR(WrittenEnd(), c.end, 1e-9) << c.what;
        // Kept words keep their size and scaling.
        for (const auto& [a, d] : ScalesOf(u", welcome"))
            EXPECT_EQ(std::make_pair(a, d), std::make_pair(12.0, 12.0));
        ASSERT_EQ(Engine().FittedLines.size(), 1u) << c.what;
        EXPECT_NEAR(Engine().FittedLines[0].Factors.Scaling, c.scaling, 1e-9) << c.what;
        EXPECT_NEAR(Engine().FittedLines[0].Factors.Size, c.size, 1e-9) << c.what;
        EXPECT_NEAR(Engine().FittedLines[0].Overrun, std::max(0.0, c.end - 150.0), 1e-9) << c.what;
    }
}

TEST_F(FitTest, ValuesThatFitAreDrawnExactlyAsWithoutTheFit) {
    struct Case {
        const char* what;
        Records page;
        std::u16string search, value;
    } cases[] = {
        {"shorter value", Greeting, u"Bartholomew", u"Bart"},
        {"equal value", Greeting, u"Bartholomew", u"Bartholomew"},
        {"empty value", Greeting, u"Bartholomew", u""},
        {"shorter values around a longer one", Line({{u"Tom and Bartholomew", 0}, {u"!", 0}}), u"Bartholomew",
         u"Bartholomew"},
    };
    for (const Case& c : cases) {
        const std::string plain = Replace(c.page, c.search, c.value, false);
        const std::vector<FakeWrite> plainWrites = Script().Writes;
        const std::vector<FakeRemoval> plainRemovals = Script().Removals;
        EXPECT_EQ(Replace(c.page, c.search, c.value, true), plain) << c.what;
        ASSERT_EQ(Script().Writes.size(), plainWrites.size()) << c.what;
        for (size_t k = 0; k < plainWrites.size(); ++k) {
            EXPECT_EQ(Script().Writes[k].Text, plainWrites[k].Text) << c.what;
            EXPECT_EQ(std::memcmp(&Script().Writes[k].M, &plainWrites[k].M, sizeof(Matrix)), 0) << c.what;
        }
        ASSERT_EQ(Script().Removals.size(), plainRemovals.size()) << c.what;
        EXPECT_TRUE(Engine().FittedLines.empty()) << c.what;
    }
}

TEST_F(FitTest, EveryValueOnTheLineSharesTheFactorsAndTheRestFollows) {
    // "Tom and Tom or Tom!" (19 characters, ends at 114); Thomas for each Tom adds 3 x 18 = 54, against
    // 3 x 36 = 108 of new text: 50% would be needed, so both factors go to their limit.
    const Records page =
        Line({{u"Tom", 0}, {u" and ", 0}, {u"Tom", 0}, {u" or ", 0}, {u"Tom", 0}, {u"!", 0}});
    EXPECT_EQ(Replace(page, u"Tom", u"Thomas"), "Thomas and Thomas or Thomas!");
    ASSERT_EQ(ScalesOf(u"Thomas").size(), 3u);
    for (const auto& [a, d] : ScalesOf(u"Thomas")) {
        EXPECT_NEAR(a, 12.0 * 0.7225, 1e-9);
        EXPECT_NEAR(d, 12.0 * 0.85, 1e-9);
    }
    EXPECT_NEAR(WrittenEnd(), 10 * 6.0 + 3 * 36.0 * 0.7225, 1e-9);
    ASSERT_EQ(Engine().FittedLines.size(), 1u);  // one line, one report

    // Tomm (4 for 3): 18 more against 72 of new text: 75%, scaling 85% and size 75/85.
    EXPECT_EQ(Replace(page, u"Tom", u"Tomm"), "Tomm and Tomm or Tomm!");
    for (const auto& [a, d] : ScalesOf(u"Tomm")) {
        EXPECT_NEAR(a, 12.0 * 0.75, 1e-9);
        EXPECT_NEAR(d, 12.0 * 0.75 / 0.85, 1e-9);
    }
    EXPECT_NEAR(WrittenEnd(), 114.0, 1e-9);
}

TEST_F(FitTest, TheRoomEndsAtUnmovedTextOnTheSameBaseline) {
    // A mark drawn first, at 140 on the line's baseline, lies inside the line's extent (which ends at 150):
    // the run does not move it, so the rewritten line ends where it starts. A mark on another baseline
    // does not count.
    Records page = {Record(140, 100, u"#"), Record(120, 80, u"*")};
    for (const FakeRecord& r : Greeting) page.push_back(r);
    EXPECT_EQ(Replace(page, u"Bartholomew", u"Bartholomews"), "Dear Bartholomews, welcome# | *");
    EXPECT_NEAR(WrittenEnd(), 140.0, 1e-9);
    ASSERT_EQ(ScalesOf(u"Bartholomews").size(), 1u);
    EXPECT_NEAR(ScalesOf(u"Bartholomews")[0].first, 12.0 * 56.0 / 72.0, 1e-9);
}

TEST_F(FitTest, ALineInATemplateIsFittedInTheTemplatesOwnSpace) {
    Script().Reset();
    Script().Fonts[1] = FakeFont{};
    Script().Page = FakeContent{{Record(0, 100, u"page text that is long")}, {5}};
    Script().Templates[5] = FakeContent{Greeting, {}};
    Engine().FitLongValues = true;
    ASSERT_EQ(Engine().FindPattern(u"Bartholomew"), 1);
    Engine().ReplacePattern(u"Bartholomews");
    EXPECT_EQ(Lines(5), std::vector<std::string>{"Dear Bartholomews, welcome"});
    EXPECT_EQ(Lines(-1), std::vector<std::string>{"page text that is long"});
    EXPECT_NEAR(WrittenEnd(), 150.0, 1e-9);
    EXPECT_EQ(Script().Removals.size(), 2u);  // measuring removed nothing
    EXPECT_EQ(Script().Flushed, (std::vector<int32_t>{-1, 5}));
    EXPECT_EQ(Script().Open, std::vector<int32_t>{-1});
}

}  // namespace
