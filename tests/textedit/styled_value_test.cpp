// A value over records of different colours: each part of the new value is written in the colour of the
// old characters it takes its style from, and the line lays out as for a value of one colour.
#include <gtest/gtest.h>

#include "tests/textedit/fake_pdf_harness.h"

namespace {

constexpr uint32_t Red = 0x0000FF;

class StyledValueTest : public FakePdfTest {
  protected:
    // "Look the " black, "Limited" red, " badge" black, touching on one baseline.
    void ScriptLine(uint32_t middleColour) {
        Script().Reset();
        Script().Fonts[1] = FakeFont{};
        FakeRecord middle = Record(EndOf(0, u"Look the "), 100, u"Limited");
        middle.FillColor = middleColour;
        Script().Page = FakeContent{{Record(0, 100, u"Look the "), middle,
                                     Record(EndOf(EndOf(0, u"Look the "), u"Limited"), 100, u" badge")},
                                    {}};
    }
    // Every text written, with the fill colour in force: "text/r" for red, "text" for black.
    std::string Writes() const {
        std::string out;
        uint32_t fill = 0;
        for (const FakeCall& call : Script().Calls) {
            if (call.Name == "SetFillColor") fill = static_cast<uint32_t>(call.Args[0]);
            if (call.Name != "WriteTextMatrixExW" || call.Text.empty()) continue;
            if (!out.empty()) out += " + ";
            for (char16_t c : call.Text) out += static_cast<char>(c);
            if (fill == Red) out += "/r";
        }
        return out;
    }
};

TEST_F(StyledValueTest, EachPartIsWrittenInTheColourOfTheOldTextItReplaces) {
    const struct {
        const char* what;
        std::u16string value;
        std::string writes;
        std::string page;
    } cases[] = {
        {"identity", u"the Limited badge", "Look  + the  + Limited/r +  badge", "Look the Limited badge"},
        {"a longer middle", u"the Rare Print badge", "Look  + the  + Rare Print/r +  badge",
         "Look the Rare Print badge"},
        {"nothing in common", u"X", "Look  + X", "Look X"},
    };
    for (const bool fit : {false, true}) {
        for (const auto& c : cases) {
            ScriptLine(Red);
            Engine().FitLongValues = fit;
            EXPECT_EQ(FindAndReplace(u"the Limited badge", c.value, 1), c.page)
                << c.what << (fit ? " (fit)" : "");
            EXPECT_EQ(Writes(), c.writes) << c.what << (fit ? " (fit)" : "") << "\n" << CallLog();
        }
    }
}

TEST_F(StyledValueTest, AValueOverRecordsOfOneColourStaysOneWrite) {
    ScriptLine(0);
    EXPECT_EQ(FindAndReplace(u"the Limited badge", u"the Rare Print badge", 1), "Look the Rare Print badge");
    EXPECT_EQ(Writes(), "Look  + the Rare Print badge");
    EXPECT_TRUE(Engine().StyledParts.empty());
}

}  // namespace
