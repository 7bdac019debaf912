// The page around replaced words follows them: underlines right under a replaced word and link annotations
// over it take the new extent, those under kept text the replacement moved move with it; every other rule
// and link stays as it was, and text written back unchanged moves nothing. One line "Visit link now" in the
// stub font at 10 pt from x = 100 ("link" spans 127.5 to 147.5), "link" replaced by "hyperlink" (127.5 to
// 172.5).
#include "pdfengine/content/replaced_text.h"

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>

#include "pdfengine/content/content_interpreter.h"
#include "tests/pdfengine_content/content_test_support.h"

namespace {

using namespace pdfengine;

const std::string kText = "BT /F1 10 Tf 1 0 0 1 100 700 Tm (Visit link now) Tj ET\n";

struct Written {
    const char16_t* text;
    double x, width;
};

// data: what content was read from.
std::vector<ReplacedLine> Replace(const std::string& data, const InterpretedContent& content,
                                  const std::vector<Written>& writes) {
    std::vector<WrittenSpan> spans;
    for (const Written& w : writes) spans.push_back({Matrix{1, 0, 0, 1, w.x, 700}, w.text, w.width});
    return FindReplacedLines({RemovedTextOf(data, content, content.records.at(0), 0)}, spans);
}

const std::vector<Written> kLonger = {
    {u"Visit ", 100, 27.5}, {u"hyperlink", 127.5, 45}, {u" now", 172.5, 17.5}};

std::string Followed(const std::string& rules, const std::vector<Written>& writes) {
    contenttest::TestFontProvider fonts(false);
    const std::string data = kText + rules;
    const InterpretedContent content = InterpretContent(
        data,
        QPDFObjectHandle::parse("<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Stub >> >> >>"),
        fonts);
    const std::string spliced =
        ApplySplices(data, data.size(), FollowRules(data, Replace(data, content, writes)))
            .substr(kText.size());
    // Splices keep their operands apart with spaces; compare the tokens.
    std::string tokens;
    for (const char c : spliced) {
        if (c == ' ' && (tokens.empty() || tokens.back() == ' ')) continue;
        tokens.push_back(c);
    }
    return tokens;
}

TEST(ReplacedTextTest, UnderlinesOfTheReplacedWordTakeItsNewExtent) {
    const struct {
        const char* what;
        std::string rules;
        std::string followed;
    } cases[] = {
        {"a filled rectangle", "127.5 698 20 0.6 re f\n", "127.5 698 45 0.6 re f\n"},
        {"a stroked segment", "127.5 697 m 147.5 697 l S\n", "127.5 697 m 172.5 697 l S\n"},
        {"drawn from right to left", "147.5 697 m 127.5 697 l S\n", "172.5 697 m 127.5 697 l S\n"},
        {"in a scaled space", "q 2 0 0 2 0 0 cm 63.75 349 10 0.3 re f Q\n",
         "q 2 0 0 2 0 0 cm 63.75 349 22.5 0.3 re f Q\n"},
        {"over the whole line", "100 698 90 0.6 re f\n",
         "100 698 90 0.6 re f\n"},  // wider than the removed text
        {"under kept text", "152.5 698 15 0.6 re f\n", "177.5 698 15 0.6 re f\n"},  // " now" moved 25
        {"under kept text before the replaced word", "100 698 20 0.6 re f\n", "100 698 20 0.6 re f\n"},
        {"under the replaced word and kept text", "127.5 697 m 165 697 l S\n", "127.5 697 m 190 697 l S\n"},
        {"too thick", "127.5 690 20 10 re f\n", "127.5 690 20 10 re f\n"},
        {"too far below", "127.5 680 20 0.6 re f\n", "127.5 680 20 0.6 re f\n"},
        {"a clip, not a rule", "127.5 698 20 0.6 re W n\n", "127.5 698 20 0.6 re W n\n"},
        {"two rectangles in one fill", "127.5 698 20 0.6 re 127.5 690 20 0.6 re f\n",
         "127.5 698 20 0.6 re 127.5 690 20 0.6 re f\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Followed(c.rules, kLonger), c.followed) << c.what;
}

TEST(ReplacedTextTest, TextWrittenBackUnchangedMovesNothing) {
    const std::vector<Written> same = {{u"Visit link now", 100, 72.5}};
    EXPECT_EQ(Followed("127.5 698 20 0.6 re f\n", same), "127.5 698 20 0.6 re f\n");
    const std::vector<Written> pieces = {
        {u"Visit ", 100, 27.5}, {u"link", 127.5, 20}, {u" now", 147.5, 17.5}};
    EXPECT_EQ(Followed("127.5 698 20 0.6 re f\n", pieces), "127.5 698 20 0.6 re f\n");
    // A replacement as wide as the word within 0.05 em: the kept text behind it stays, and its underline.
    const std::vector<Written> nearlySame = {
        {u"Visit ", 100, 27.5}, {u"lynk", 127.5, 20.3}, {u" now", 147.8, 17.5}};
    EXPECT_EQ(Followed("152.5 698 15 0.6 re f\n", nearlySame), "152.5 698 15 0.6 re f\n");
}

TEST(ReplacedTextTest, LinkAnnotationsOverTheReplacedWordTakeItsNewExtent) {
    contenttest::TestFontProvider fonts(false);
    const InterpretedContent content = InterpretContent(
        kText,
        QPDFObjectHandle::parse("<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Stub >> >> >>"),
        fonts);
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle page = QPDFObjectHandle::parse(
        "<< /Type /Page /Annots [ << /Subtype /Link /Rect [126 695 149 709] /QuadPoints [126 695 149 695 149 "
        "709 126 709] >> << /Subtype /Link /Rect [100 695 126 709] >> << /Subtype /Link /Rect [126 600 149 "
        "614] >> << /Subtype /Text /Rect [126 695 149 709] >> << /Subtype /Link /Rect [150 695 166 709] >> ] "
        ">>");
    FollowLinks(page, Replace(kText, content, kLonger));
    QPDFObjectHandle annots = page.getKey("/Annots");
    EXPECT_EQ(annots.getArrayItem(0).getKey("/Rect").unparse(), "[ 126 695 174 709 ]");
    EXPECT_EQ(annots.getArrayItem(0).getKey("/QuadPoints").unparse(), "[ 126 695 174 695 174 709 126 709 ]");
    EXPECT_EQ(annots.getArrayItem(1).getKey("/Rect").unparse(), "[ 100 695 126 709 ]");  // over kept text
    EXPECT_EQ(annots.getArrayItem(2).getKey("/Rect").unparse(), "[ 126 600 149 614 ]");  // another line
    EXPECT_EQ(annots.getArrayItem(3).getKey("/Rect").unparse(), "[ 126 695 149 709 ]");  // not a link
    EXPECT_EQ(annots.getArrayItem(4).getKey("/Rect").unparse(), "[ 175 695 191 709 ]");  // over moved text
}

// The flush finds the replaced lines (reading the removed text again) only where a rule or a link lies near
// a removed record's baseline: whatever it leaves out is what following would leave as it was.
TEST(ReplacedTextTest, OnlyRulesAndLinksNearTheRemovedBaselineAreLookedAt) {
    contenttest::TestFontProvider fonts(false);
    const QPDFObjectHandle resources =
        QPDFObjectHandle::parse("<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Stub >> >> >>");
    const struct {
        const char* what;
        std::string rules;
        bool near;
    } rules[] = {
        {"under the word", "127.5 698 20 0.6 re f\n", true},
        {"under kept text", "152.5 698 15 0.6 re f\n", true},
        {"in a scaled space", "q 2 0 0 2 0 0 cm 63.75 349 10 0.3 re f Q\n", true},
        {"too thick", "127.5 690 20 10 re f\n", false},
        {"too far below", "127.5 680 20 0.6 re f\n", false},
        {"over the baseline", "127.5 702 20 0.6 re f\n", false},
        {"on another line", "127.5 598 20 0.6 re f\n", false},
        {"in a rotated space", "q 0 1 -1 0 0 0 cm 698 -147.5 0.6 20 re f Q\n", false},
    };
    for (const auto& c : rules) {
        const std::string data = kText + c.rules;
        const InterpretedContent content = InterpretContent(data, resources, fonts);
        ASSERT_TRUE(content.rulesKnown) << c.what;
        const std::optional<Baseline> baseline = BaselineOf(content.records.at(0).stack);
        ASSERT_TRUE(baseline) << c.what;
        EXPECT_EQ(AnythingToFollow({*baseline}, content.rules, QPDFObjectHandle()), c.near) << c.what;
        if (!c.near) {
            EXPECT_EQ(Followed(c.rules, kLonger), c.rules) << c.what;
        }
    }

    const InterpretedContent content = InterpretContent(kText, resources, fonts);
    const std::optional<Baseline> baseline = BaselineOf(content.records.at(0).stack);
    ASSERT_TRUE(baseline);
    const struct {
        const char* what;
        const char* annots;
        bool near;
    } links[] = {
        {"over the word", "[ << /Subtype /Link /Rect [126 695 149 709] >> ]", true},
        {"over kept text", "[ << /Subtype /Link /Rect [150 695 166 709] >> ]", true},
        {"on another line", "[ << /Subtype /Link /Rect [126 600 149 614] >> ]", false},
        {"not a link", "[ << /Subtype /Text /Rect [126 695 149 709] >> ]", false},
        {"taller than three lines", "[ << /Subtype /Link /Rect [126 650 149 709] >> ]", false},
        {"a rectangle of names", "[ << /Subtype /Link /Rect [/a /b /c /d] >> ]", false},
        {"no annotations", "null", false},
    };
    for (const auto& c : links) {
        QPDFObjectHandle page =
            QPDFObjectHandle::parse(std::string("<< /Type /Page /Annots ") + c.annots + " >>");
        const std::string before = page.unparse();
        EXPECT_EQ(AnythingToFollow({*baseline}, {}, page), c.near) << c.what;
        FollowLinks(page, Replace(kText, content, kLonger));
        if (!c.near) {
            EXPECT_EQ(page.unparse(), before) << c.what;
        }
    }
    // Text that is not horizontal lies on no line.
    TPDFStack rotated = content.records.at(0).stack;
    rotated.TextMatrix = Matrix{0, 1, -1, 0, 100, 700};
    EXPECT_FALSE(BaselineOf(rotated));
}

}  // namespace
