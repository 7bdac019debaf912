// Writing replacement text: the graphics state of the record, the font selection and its cache.
#include <gtest/gtest.h>

#include "platform/app_error.h"
#include "tests/textedit/fake_pdf_harness.h"

namespace {

// Replaces both "Tom" in a one-record page and checks, from the fake library's call log, which
// font is selected and what state goes with each text. A test scripts the record and its font with
// ScriptRecord, then calls Replace, which searches, empties the log and replaces, so the log holds
// the replacement's calls alone. The replacement comes out as three writes, "Thomas", " and " and
// "Thomas", a number several checks count on. The last test makes its own calls in place of
// Replace, because it has to catch the exception.
class WriteTextTest : public FakePdfTest {
  protected:
    // One record "Tom and Tom" drawn with font `handle`; replacing both "Tom" writes three texts.
    void ScriptRecord(int32_t handle, const FakeFont& font) {
        FakeRecord record = Record(0, 100, u"Tom and Tom");
        record.FontHandle = handle;
        record.FontSize = 9.5;
        record.DrawMode = 2;
        record.FillColorSpace = 1;
        record.FillColor = 0x11223344;
        record.StrokeColorSpace = 2;
        record.StrokeColor = 0x80;
        Script().Page = FakeContent{{record}, {}};
        Script().Fonts.clear();
        if (handle != 0) Script().Fonts[handle] = font;
    }
    void Replace() {
        // A failed ASSERT leaves Replace alone; the calling test runs on with the log as it then
        // stands.
        ASSERT_EQ(Engine().FindPattern(u"Tom"), 2);
        Script().Calls.clear();
        Engine().ReplacePattern(u"Thomas");
    }
    // The font selections of the last replacement as "Name family style".
    std::vector<std::string> Selections() const {
        std::vector<std::string> out;
        for (const FakeCall& call : Script().Calls) {
            if (call.Name == "SetFontExA" || call.Name == "SetFontA") {
                out.push_back(call.Name + " " + call.Str + " " +
                              std::to_string(static_cast<int>(call.Args[0])));
            }
        }
        return out;
    }
};

TEST_F(WriteTextTest, EveryWriteSetsTheRecordsStateAndTheFontOnce) {
    ScriptRecord(4, FakeFont{});
    Replace();
    EXPECT_EQ(Lines(), std::vector<std::string>{"Thomas and Thomas"});
    EXPECT_EQ(CallsNamed("GetFont").size(), 1u);
    EXPECT_EQ(Selections(), std::vector<std::string>{"SetFontExA Helvetica 0"});
    const auto selection = CallsNamed("SetFontExA")[0];
    // The selection carries size 10.0 although the record says 9.5; the ChangeFontSize before each
    // write brings in the record's own size, so one selection can serve all three writes.
    EXPECT_EQ(selection.Args, (std::vector<double>{0, 10.0, 1, 39}));

    const std::string oneWrite =
        "SetFillColorSpace SetFillColor SetStrokeColorSpace SetStrokeColor SetTextDrawMode ChangeFontSize "
        "WriteTextMatrixExW GetTextWidthExW";
    EXPECT_EQ(CallNames(), "InitStack GetPageText ReplacePageTextA GetFont SetFontExA " + oneWrite + " " +
                               oneWrite + " " + oneWrite + " GetPageText FlushPageContent");
    const std::pair<const char*, double> state[] = {{"SetFillColorSpace", 1},   {"SetFillColor", 0x11223344},
                                                    {"SetStrokeColorSpace", 2}, {"SetStrokeColor", 0x80},
                                                    {"SetTextDrawMode", 2},     {"ChangeFontSize", 9.5}};
    for (const auto& [name, value] : state) {
        const auto calls = CallsNamed(name);
        // Three calls for each name, one for each write: the state is set again even though it has
        // not changed since the write before.
        ASSERT_EQ(calls.size(), 3u) << name;
        for (const FakeCall& call : calls) EXPECT_EQ(call.Args[0], value) << name;
    }
    // The same code units are drawn and measured.
    const auto drawn = CallsNamed("WriteTextMatrixExW");
    const auto measured = CallsNamed("GetTextWidthExW");
    ASSERT_EQ(drawn.size(), 3u);
    for (size_t i = 0; i < drawn.size(); ++i) EXPECT_EQ(drawn[i].Text, measured[i].Text);
    EXPECT_EQ(drawn[1].Text, u" and ");

    // The cache lives until the next search.
    Replace();
    // Replace searches first, which empties the cache, so the font is looked up once more. With a
    // surviving cache the count would be 0, as the log was cleared after the search.
    EXPECT_EQ(CallsNamed("GetFont").size(), 1u);
}

TEST_F(WriteTextTest, TextFollowsTheWidthTheLibraryReports) {
    ScriptRecord(4, FakeFont{});
    Script().FamilyCharWidth["Helvetica"] = 0.75;  // 9 page units a character instead of 6
    Replace();
    const auto drawn = CallsNamed("WriteTextMatrixExW");
    ASSERT_EQ(drawn.size(), 3u);
    // One character is 0.75 * 12 = 9 units wide, so " and " starts after the 6 characters of
    // "Thomas" at 54, and the last text after 6 + 5 = 11 characters at 99.
    EXPECT_DOUBLE_EQ(drawn[1].Args[4], 6 * 0.75 * 12);
    EXPECT_DOUBLE_EQ(drawn[2].Args[4], 11 * 0.75 * 12);
}

TEST_F(WriteTextTest, NoFontHandleSelectsNoFont) {
    ScriptRecord(0, FakeFont{});
    Replace();
    EXPECT_TRUE(CallsNamed("GetFont").empty());
    EXPECT_TRUE(Selections().empty());
    EXPECT_EQ(CallsNamed("WriteTextMatrixExW").size(), 3u);
}

TEST_F(WriteTextTest, FamilyAndStyleFromTheFontDescription) {
    auto font = [](uint32_t flags, std::optional<std::string> name, int32_t kind = 0, float italicAngle = 0) {
        FakeFont f;
        f.Flags = flags;
        f.BaseFont = std::move(name);
        f.FontKind = kind;
        f.ItalicAngle = italicAngle;
        return f;
    };
    // The style adds 1 for italic and 2 for bold. Garamond gets 1 from flag 64 and 2 from ",Bold",
    // hence 3; the seven characters up to "+" are dropped there, but kept when nothing follows
    // them. ",bold" is still cut off the family though it adds no style. Flag 0x40000 gives bold
    // with kind 3 and not with kind 1.
    const struct {
        const char* what;
        FakeFont font;
        std::string selection;
    } cases[] = {
        {"plain", font(0, "Helvetica"), "SetFontExA Helvetica 0"},
        {"no base font", font(0, std::nullopt), "SetFontExA Arial 0"},
        {"no base font, italic flag, forced bold Type 1", font(64 | 0x40000, std::nullopt, 3),
         "SetFontExA Arial 3"},
        {"forced bold needs a Type 1 program", font(0x40000, "Times", 1), "SetFontExA Times 0"},
        {"italic angle", font(0, "Times", 0, -12.0f), "SetFontExA Times 1"},
        {"italic flag and a bold name", font(64, "ABCDEF+Garamond,Bold"), "SetFontExA Garamond 3"},
        {"seven characters only", font(0, "ABCDEF+"), "SetFontExA ABCDEF+ 0"},
        {"style word in other case", font(0, "Verdana,bold"), "SetFontExA Verdana 0"},
        {"family cut to 64", font(0, std::string(70, 'Q') + ",Italic"),
         "SetFontExA " + std::string(64, 'Q') + " 1"},
    };
    for (const auto& c : cases) {
        // Every case reuses handle 3; the search inside Replace clears the cache, so the font of
        // the case before is not picked up.
        ScriptRecord(3, c.font);
        Replace();
        EXPECT_EQ(Selections(), std::vector<std::string>{c.selection}) << c.what;
    }
}

TEST_F(WriteTextTest, FallBackByFixedPitch) {
    // Bit 1 of the flags picks Courier New, and without it Arial is taken. Bit 64 affects the
    // style alone: 1 | 64 still falls back to Courier New, now with style 2 | 1 = 3.
    const struct {
        uint32_t flags;
        const char* fallback;
    } cases[] = {{1, "Courier New"}, {0, "Arial"}, {1 | 64, "Courier New"}};
    for (const auto& c : cases) {
        FakeFont font;
        font.Flags = c.flags;
        font.BaseFont = "Unknown,Bold";
        ScriptRecord(2, font);
        Script().MissingFamilies = {"Unknown"};
        Replace();
        const int style = 2 | ((c.flags & 64) ? 1 : 0);
        EXPECT_EQ(Selections(), (std::vector<std::string>{
                                    "SetFontExA Unknown " + std::to_string(style),
                                    std::string("SetFontA ") + c.fallback + " " + std::to_string(style)}));
        EXPECT_EQ(CallsNamed("SetFontA")[0].Args,
                  (std::vector<double>{static_cast<double>(style), 10.0, 1, 39}));
        EXPECT_EQ(CallsNamed("WriteTextMatrixExW").size(), 3u);
    }
}

TEST_F(WriteTextTest, FailedSelectionsRaiseBeforeAnythingIsDrawn) {
    const struct {
        const char* what;
        bool describable;
        std::set<std::string> missing;
        const char* message;
    } cases[] = {
        {"font cannot be described", false, {}, "Out of memory!"},
        {"no font and no fall-back", true, {"Helvetica", "Arial"}, "-1"},
    };
    for (const auto& c : cases) {
        ScriptRecord(6, FakeFont{});
        // The record keeps handle 6 while the font table is emptied, so the handle leads to no
        // description.
        if (!c.describable) Script().Fonts.clear();
        Script().MissingFamilies = c.missing;
        ASSERT_EQ(Engine().FindPattern(u"Tom"), 2);
        try {
            Engine().ReplacePattern(u"Thomas");
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const AppError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.what;
        }
        EXPECT_TRUE(CallsNamed("WriteTextMatrixExW").empty()) << c.what;
        EXPECT_TRUE(CallsNamed("FlushPageContent").empty()) << c.what;
    }
    // A failed selection leaves the cache empty: once the font is there, the next write selects it.
    Script().MissingFamilies.clear();
    Script().Calls.clear();
    Script().Page.Records[0].FontHandle = 6;
    ASSERT_EQ(Engine().FindPattern(u"Tom"), 2);
    Engine().ReplacePattern(u"Thomas");
    EXPECT_EQ(CallsNamed("SetFontExA").size(), 1u);
}

}  // namespace
