// The producer's kerning as a content shows it, against values worked out by hand: whether a font is kerned
// at all, and the mean displacement of each pair of the text asked for, on the line of a record first,
// else on the whole content. The records are built by hand (font size 10, a space 2.5 wide: half a space
// is 1.25 text-space units), so that any characters can be shown.
#include "pdfengine/content/content_kerning.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/text_encoding.h"

namespace {

using pdfengine::InterpretedContent;

constexpr double kSize = 10;

struct Piece {
    double advance;  // text-space units before the piece: a TJ number of 80 is 0.8, kern -0.08 em
    std::u16string text;
};

class Content {
  public:
    // The records made from now on keep their pieces' characters apart in the content's texts, as a
    // content put together from records of different places might.
    Content& Apart() {
        apart_ = true;
        return *this;
    }
    // A record of font at (x, y) whose pieces are together width wide.
    Content& Record(int32_t font, double x, double y, const std::vector<Piece>& pieces, float width = 0) {
        pdfengine::TextRecord record;
        record.stack.FontHandle = font;
        record.stack.FontSize = kSize;
        record.stack.SpaceWidth = 2.5f;
        record.stack.TextMatrix = {1, 0, 0, 1, x, y};
        record.stack.CTM = {1, 0, 0, 1, 0, 0};
        record.stack.TextWidth = width;
        record.stack.PieceCount = static_cast<int32_t>(pieces.size());
        record.firstPiece = static_cast<uint32_t>(content_.pieces.size());
        for (const Piece& piece : pieces) {
            if (apart_) content_.texts += u'#';
            content_.pieces.push_back({piece.advance, 0, static_cast<uint32_t>(content_.texts.size()),
                                       static_cast<uint32_t>(piece.text.size())});
            content_.texts += piece.text;
        }
        content_.records.push_back(record);
        return *this;
    }
    const InterpretedContent& Get() const { return content_; }

  private:
    InterpretedContent content_;
    bool apart_ = false;
};

// For each character of text but the last: the kerning after it on the line of the record, else on the
// content; nullopt where neither shows the pair.
std::vector<std::optional<double>> PairKerning(const InterpretedContent& content, size_t record,
                                               std::u16string_view text) {
    std::vector<uint64_t> keys;
    const std::vector<Utf16Character> characters = DecodeUtf16(text);
    for (size_t i = 0; i + 1 < characters.size(); ++i)
        keys.push_back(pdfengine::PairKey(characters[i].codePoint, characters[i + 1].codePoint));
    pdfengine::KerningTally line;
    pdfengine::KerningTally whole;
    pdfengine::CountPairs(content, content.records[record], keys, line, whole);
    std::vector<std::optional<double>> kerning;
    for (const uint64_t key : keys) {
        const std::optional<double> onLine = line.pairs.at(key).Mean();
        kerning.push_back(onLine ? onLine : whole.pairs.at(key).Mean());
    }
    return kerning;
}

std::string Show(const std::vector<std::optional<double>>& kerning) {
    std::string out;
    for (const std::optional<double>& kern : kerning) out += kern ? std::to_string(*kern) + " " : "- ";
    return out;
}

struct PairCase {
    const char* name;
    Content content;
    size_t record;  // the record written for
    std::u16string text;
    std::vector<std::optional<double>> expected;
};

class PairKerningTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(PairKerningTest, IsTheMeanOfThePairsSightings) {
    const PairCase& c = GetParam();
    const std::vector<std::optional<double>> kerning = PairKerning(c.content.Get(), c.record, c.text);
    ASSERT_EQ(kerning.size(), c.expected.size()) << Show(kerning);
    for (size_t i = 0; i < kerning.size(); ++i) {
        ASSERT_EQ(kerning[i].has_value(), c.expected[i].has_value()) << "pair " << i << ": " << Show(kerning);
        if (kerning[i]) {
            EXPECT_DOUBLE_EQ(*kerning[i], *c.expected[i]) << "pair " << i << ": " << Show(kerning);
        }
    }
}

const std::optional<double> kUnseen = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Contents, PairKerningTest,
    ::testing::Values(
        // A V: kerned -0.08 between pieces, 0 inside one: the mean of the two sightings; V A side by side.
        PairCase{"between_and_inside_pieces",
                 Content().Record(1, 0, 100, {{0, u"A"}, {0.8, u"V"}, {0, u"AV"}}),
                 0,
                 u"AVA",
                 {-0.04, 0.0}},
        // The same with the pieces' characters apart from each other.
        PairCase{"pieces_apart_in_the_texts",
                 Content().Apart().Record(1, 0, 100, {{0, u"A"}, {0.8, u"V"}, {0, u"AV"}}),
                 0,
                 u"AVA",
                 {-0.04, 0.0}},
        // An empty piece (a displacement at the end of a string) stands between two others: the
        // displacement before the second is the one sighted.
        PairCase{"empty_piece_between",
                 Content().Record(1, 0, 100, {{0, u"A"}, {0.3, u""}, {0.8, u"V"}}),
                 0,
                 u"AV",
                 {-0.08}},
        // A producer that rounds each position scatters a pair around its kerning.
        PairCase{"scattered_sightings",
                 Content().Record(1, 0, 100, {{0, u"T"}, {0.5, u"oT"}, {0.7, u"o"}}),
                 0,
                 u"To",
                 {(-0.05 + -0.07) / 2}},
        // A word gap (wider than half a space) is no kerning; a pair the content never shows has none.
        PairCase{"word_gap_and_unseen",
                 Content().Record(1, 0, 100, {{0, u"ab"}, {3.33, u"cd"}}),
                 0,
                 u"abcx",
                 {0.0, kUnseen, kUnseen}},
        // After a space any moderate displacement is the stretch of a justified line's space.
        PairCase{
            "stretch_after_a_space", Content().Record(1, 0, 100, {{0, u"a "}, {4, u"b"}}), 0, u" b", {-0.4}},
        // The line of the record first: its own kerning of V a, else the content's (another line).
        PairCase{"line_before_content",
                 Content()
                     .Record(1, 0, 100, {{0, u"V"}, {1.0, u"a"}, {3.0, u"To"}})
                     .Record(1, 0, 80, {{0, u"V"}, {0.4, u"a"}}),
                 1,
                 u"VaTo",
                 {-0.04, kUnseen, 0.0}},
        // Records of another font, or without a size, count for nothing.
        PairCase{"other_fonts_left_out",
                 Content().Record(2, 0, 100, {{0, u"V"}, {1.0, u"a"}}).Record(1, 0, 80, {{0, u"xy"}}),
                 1,
                 u"Va",
                 {kUnseen}},
        // Two records of the font on one baseline: where the second starts against where the first ended.
        PairCase{"between_records_on_a_baseline",
                 Content().Record(1, 0, 100, {{0, u"Wa"}}, 10).Record(1, 9.5, 100, {{0, u"y"}}),
                 1,
                 u"ay",
                 {-0.05}},
        // Surrogates in the content, not in the text: a b are side by side, b c are not.
        PairCase{"surrogates_around_the_pairs",
                 Content().Record(1, 0, 100, {{0, u"\U0001F600a"}, {0.5, u"b\xD800"}, {0.1, u"c"}}),
                 0,
                 u"abc",
                 {-0.05, kUnseen}},
        // Characters beyond the alphabets (CJK, a surrogate pair, an unpaired surrogate read as U+FFFD).
        PairCase{"characters_of_any_plane",
                 Content().Record(
                     1, 0, 100,
                     {{0, u"\u6F22"}, {0.3, u"\u5B57\U0001F600"}, {0.2, u"\U0001F601\xD800"}, {0.1, u"x"}}),
                 0,
                 u"\u6F22\u5B57\U0001F600\U0001F601\uFFFDx",
                 {-0.03, 0.0, -0.02, 0.0, -0.01}}),
    [](const ::testing::TestParamInfo<PairCase>& info) { return std::string(info.param.name); });

// A text of more than 255 different characters is counted in several groups, each pair as it would be alone.
// So is one that also has a character beyond the Basic Multilingual Plane.
TEST(PairKerningTest, CountsAManyCharacterTextInGroups) {
    for (const std::u16string end : {u"", u"\U0001F600"}) {
        std::u16string text;
        for (char16_t c = 0x4E00; c < 0x4E00 + 300; ++c) text += c;
        text += u"AV" + end;
        Content content;
        content.Record(1, 0, 100,
                       {{0, text.substr(0, 10)}, {0.6, text.substr(10, 289)}, {0.9, text.substr(299)}});
        const std::vector<std::optional<double>> kerning = PairKerning(content.Get(), 0, text);
        ASSERT_EQ(kerning.size(), DecodeUtf16(text).size() - 1);
        EXPECT_DOUBLE_EQ(*kerning[0], 0);
        EXPECT_DOUBLE_EQ(*kerning[9], -0.06);    // between the first two pieces
        EXPECT_DOUBLE_EQ(*kerning[298], -0.09);  // between the last two: in another group
        EXPECT_DOUBLE_EQ(*kerning[300], 0);      // A V
    }
}

TEST(ProducerKernsTest, OnlyDisplacementsOfAHundredThousandthEmOrMore) {
    struct Case {
        const char* name;
        Content content;
        bool kerns;
    } cases[] = {
        {"word gaps and pieces side by side",
         Content().Record(1, 0, 100, {{0, u"ab"}, {3.33, u"cd"}, {0, u"e"}}), false},
        {"arithmetic noise", Content().Record(1, 0, 100, {{0, u"ab"}, {1e-5, u"cd"}}), false},
        {"kerned between pieces", Content().Record(1, 0, 100, {{0, u"Mo"}, {0.15, u"st"}}), true},
        {"kerned in another font only", Content().Record(2, 0, 100, {{0, u"Mo"}, {0.15, u"st"}}), false},
        {"kerned between records",
         Content().Record(1, 0, 100, {{0, u"Wa"}}, 10).Record(1, 9.5, 100, {{0, u"y"}}), true},
    };
    for (const Case& c : cases) EXPECT_EQ(pdfengine::ProducerKerns(c.content.Get(), 1), c.kerns) << c.name;
}

}  // namespace
