// The system face that stands in for a document font: the same font installed, its design twin from the
// table, else a face of the same class (serif, sans, mono; bold), never a sans for a serif. The faces are
// those the set-up installs (the tests' fontconfig configuration lists exactly their folders).
#include "pdfengine/writing/face_choice.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <optional>
#include <string>

#include "pdfengine/writing/font_twins.h"
#include "pdfengine/writing/system_fonts.h"

namespace {

using namespace pdfengine;

// A document font that is only its description: what the class fallback reads.
class DescribedFont : public DecodedFont {
  public:
    // fixedWidth > 0: every code has that width (a monospaced font that sets no flag for it).
    DescribedFont(std::string baseFont, uint32_t flags, double fixedWidth = 0)
        : baseFont_(std::move(baseFont)), flags_(flags), fixedWidth_(fixedWidth) {}
    void Decode(std::string_view bytes, std::vector<DecodedGlyph>& out) const override {
        for (const char byte : bytes) {
            DecodedGlyph glyph;
            glyph.code = static_cast<uint8_t>(byte);
            glyph.width = fixedWidth_ > 0 ? fixedWidth_ : 0.3 + (glyph.code % 7) * 0.05;
            out.push_back(glyph);
        }
    }
    double SpaceWidth() const override { return 0.25; }
    bool Vertical() const override { return false; }
    const std::string& BaseFont() const override { return baseFont_; }
    uint32_t Flags() const override { return flags_; }
    float ItalicAngle() const override { return 0; }
    int32_t FontKind() const override { return 3; }

  private:
    std::string baseFont_;
    uint32_t flags_;
    double fixedWidth_;
};

constexpr uint32_t kFixedPitch = 1;
constexpr uint32_t kSerif = 2;
constexpr uint32_t kSymbolic = 4;  // what pdfTeX writes for its Type 1 fonts

struct ChoiceCase {
    const char* family;  // as the text engine selects it: the base font without subset prefix and style
    int32_t style;
    uint32_t flags;
    const char* postscriptName;  // of the face chosen
    FaceSource source;
};

TEST(ChooseSystemFace, SameDesignFirstThenTheClassOfTheFont) {
    const ChoiceCase cases[] = {
        // Computer Modern at its design sizes, OT1 and T1 (CM-Super): Latin Modern.
        {"CMR10", StyleRegular, kSymbolic, "LMRoman10-Regular", FaceSource::Twin},
        {"CMR7", StyleRegular, kSymbolic, "LMRoman7-Regular", FaceSource::Twin},
        {"CMBX12", StyleRegular, kSymbolic, "LMRoman12-Bold", FaceSource::Twin},
        {"CMTI10", StyleItalic, kSymbolic, "LMRoman10-Italic", FaceSource::Twin},
        {"CMTT10", StyleRegular, kSymbolic | kFixedPitch, "LMMono10-Regular", FaceSource::Twin},
        {"CMSS10", StyleRegular, kSymbolic, "LMSans10-Regular", FaceSource::Twin},
        {"SFRM1000", StyleRegular, kSymbolic, "LMRoman10-Regular", FaceSource::Twin},
        // Latin Modern itself is installed.
        {"LMRoman10-Regular", StyleRegular, kSymbolic, "LMRoman10-Regular", FaceSource::Installed},
        // psnfss under the old URW names, and the rest of the base 35: URW base 35.
        {"NimbusRomNo9L-Regu", StyleRegular, kSymbolic, "NimbusRoman-Regular", FaceSource::Twin},
        {"NimbusRomNo9L-MediItal", StyleItalic, kSymbolic, "NimbusRoman-BoldItalic", FaceSource::Twin},
        {"NimbusSanL-Bold", StyleRegular, kSymbolic, "NimbusSans-Bold", FaceSource::Twin},
        {"NimbusMonL-Regu", StyleRegular, kSymbolic, "NimbusMonoPS-Regular", FaceSource::Twin},
        {"URWPalladioL-Roma", StyleRegular, kSymbolic, "P052-Roman", FaceSource::Twin},
        // fontconfig's rules of the URW fonts name the base 35 as aliases already.
        {"Palatino-Italic", StyleItalic, kSerif, "P052-Italic", FaceSource::Installed},
        {"Bookman-Demi", StyleBold, kSerif, "URWBookman-Demi", FaceSource::Installed},
        {"NewCenturySchlbk-Roman", StyleRegular, kSerif, "C059-Roman", FaceSource::Twin},
        {"AvantGarde-Book", StyleRegular, 0, "URWGothic-Book", FaceSource::Installed},
        {"ZapfChancery-MediumItalic", StyleItalic, 0, "Z003-MediumItalic", FaceSource::Installed},
        // Office fonts: their metric-compatible families, in the style asked for.
        {"Calibri", StyleBold, 0, "Carlito-Bold", FaceSource::Installed},  // fontconfig's own alias
        {"Cambria", StyleItalic, kSerif, "Caladea-Italic", FaceSource::Installed},
        {"TimesNewRomanPSMT", StyleRegular, kSerif, "LiberationSerif", FaceSource::Installed},
        // Unknown families keep their class: from the flags, else from the words of the name.
        {"AcmeTextPro-Regular", StyleRegular, kSerif, "LiberationSerif", FaceSource::ClassFallback},
        {"ObscureRomNo5-Regu", StyleRegular, kSymbolic, "LiberationSerif", FaceSource::ClassFallback},
        {"ObscureSanL-Regu", StyleRegular, kSymbolic, "LiberationSans", FaceSource::ClassFallback},
        {"ObscureMonL-Regu", StyleRegular, kSymbolic, "LiberationMono", FaceSource::ClassFallback},
        {"AcmeGrotesk-Demi", StyleRegular, 0, "LiberationSans-Bold", FaceSource::ClassFallback},
        {"AcmeBook", StyleItalic, kSerif, "LiberationSerif-Italic", FaceSource::ClassFallback},
        {"AcmeLetterGothic", StyleRegular, 0, "LiberationMono", FaceSource::ClassFallback},  // equal widths
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.family);
        const DescribedFont font(c.family, c.flags,
                                 std::string_view(c.family) == "AcmeLetterGothic" ? 0.6 : 0);
        const std::optional<ChosenFace> chosen = ChooseSystemFace(c.family, c.style, false, &font);
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(FaceFileOf(chosen->face).postscriptName, c.postscriptName);
        EXPECT_EQ(chosen->source, c.source);
    }
}

// A document font without /BaseFont (a Type 3 font): no name for the text engine to select, only what the
// font says of its design, and the widths of its letters (given as those of an installed face, scaled).
class UnnamedFont : public DescribedFont {
  public:
    UnnamedFont(FontDesign design, uint32_t flags, std::optional<FaceId> widthsOf = std::nullopt,
                double scale = 1.0)
        : DescribedFont("", flags), design_(std::move(design)) {
        // The texts outlive every copy of the font.
        static const std::array<std::u16string, 256> kTexts = [] {
            std::array<std::u16string, 256> texts;
            for (int code = 0; code < 0x80; ++code)
                if (std::isalnum(code)) texts[code] = std::u16string(1, char16_t(code));
            return texts;
        }();
        for (int code = 0; code < 256; ++code) {
            double width = 0;
            if (!kTexts[code].empty() && widthsOf)
                width = GlyphWidth1000(*widthsOf, GlyphForCharacter(*widthsOf, char32_t(code))) / 1000.0;
            else if (!kTexts[code].empty())
                width = 0.3 + (code % 7) * 0.05;
            glyphs_[code] = ByteGlyph{kTexts[code], width * scale, code == 32};
        }
    }
    const FontDesign& Design() const override { return design_; }
    const std::array<ByteGlyph, 256>* ByteGlyphs() const override { return &glyphs_; }
    int32_t FontKind() const override { return 4; }

  private:
    FontDesign design_;
    std::array<ByteGlyph, 256> glyphs_;
};

TEST(ChooseSystemFace, AFontWithoutANameByWhatItSaysOfItsDesign) {
    const std::optional<FaceId> lmRoman = FindSystemFace("LM Roman 10", StyleRegular);
    const std::optional<FaceId> liberationSerif = FindSystemFace("Liberation Serif", StyleRegular);
    const std::optional<FaceId> dejaVuSans = FindSystemFace("DejaVu Sans", StyleRegular);
    ASSERT_TRUE(lmRoman && liberationSerif && dejaVuSans);
    const struct {
        const char* what;
        UnnamedFont font;
        int32_t style;
        const char* postscriptName;
        FaceSource source;
    } cases[] = {
        {"a descriptor's font name", UnnamedFont({"CMR10", "", 0}, 0), StyleRegular, "LMRoman10-Regular",
         FaceSource::Twin},
        {"a name with a subset prefix", UnnamedFont({"BMQQDV+DejaVuSans", "", 0}, 0), StyleRegular,
         "DejaVuSans", FaceSource::Installed},
        {"a family and a weight", UnnamedFont({"", "Liberation Sans", 700}, 0), StyleRegular,
         "LiberationSans-Bold", FaceSource::Installed},
        {"the serif flag", UnnamedFont({}, kSerif), StyleRegular, "LiberationSerif",
         FaceSource::ClassFallback},
        {"the serif flag and italic", UnnamedFont({}, kSerif), StyleItalic, "LiberationSerif-Italic",
         FaceSource::ClassFallback},
        {"the fixed-pitch flag", UnnamedFont({}, kFixedPitch), StyleRegular, "LiberationMono",
         FaceSource::ClassFallback},
        {"words of an unknown name", UnnamedFont({"AcmeRoman", "", 0}, 0), StyleRegular, "LiberationSerif",
         FaceSource::ClassFallback},
        // pdfTeX's bitmap fonts say nothing but their widths: those of Computer Modern at 11 pt.
        {"Latin Modern's widths", UnnamedFont({}, 0, lmRoman, 0.994), StyleRegular, "LMRoman10-Regular",
         FaceSource::Twin},
        {"Times's widths", UnnamedFont({}, 0, liberationSerif), StyleRegular, "LiberationSerif",
         FaceSource::Twin},
        {"DejaVu's widths 5% wider", UnnamedFont({}, 0, dejaVuSans, 1.05), StyleRegular, "LiberationSans",
         FaceSource::ClassFallback},
        {"nothing at all", UnnamedFont({}, 0), StyleRegular, "LiberationSans", FaceSource::ClassFallback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<ChosenFace> chosen = ChooseSystemFace("", c.style, false, &c.font);
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(FaceFileOf(chosen->face).postscriptName, c.postscriptName);
        EXPECT_EQ(chosen->source, c.source);
    }
}

TEST(ChooseSystemFace, WithoutADocumentFontAnUnknownFamilyHasNoFace) {
    EXPECT_FALSE(ChooseSystemFace("AcmeTextPro-Regular", StyleRegular, false, nullptr).has_value());
    // A selection that accepts any family gets fontconfig's choice.
    const std::optional<ChosenFace> any =
        ChooseSystemFace("AcmeTextPro-Regular", StyleRegular, true, nullptr);
    ASSERT_TRUE(any.has_value());
    EXPECT_EQ(any->source, FaceSource::BestMatch);
}

TEST(DesignTwinOf, ReadsTheTableWithoutCaseSubsetPrefixOrSpaces) {
    const struct {
        const char* name;
        const char* twin;  // "" for none
    } cases[] = {
        {"ABCDEF+CMR10", "LMRoman10-Regular"},
        {"cmr10", "LMRoman10-Regular"},
        {"SFBX1200", "LMRoman10-Bold"},  // a prefix row: every size of CM-Super
        {"Times New Roman", "Liberation Serif"},
        {"TimesNewRoman", "Liberation Serif"},
        {"Calibri-BoldItalic", "Carlito-BoldItalic"},  // the family's twin with the style part kept
        {"Helvetica-Narrow-Bold", "NimbusSansNarrow-Bold"},
        {"CMR10X", ""},
        {"Unknown-Bold", ""},
        {"", ""},
        {"ABCDEF+", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DesignTwinOf(c.name).value_or(""), c.twin);
    }
}

}  // namespace
