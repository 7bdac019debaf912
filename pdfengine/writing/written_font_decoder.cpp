// The live decoder of our own written fonts: 2-byte big-endian codes, as EmbeddedFonts::Encode writes them.
#include "pdfengine/writing/written_font_decoder.h"

#include <utility>

#include "pdfengine/fonts/fonts.h"

namespace pdfengine {

namespace {

// A code never encoded reads as the saved font would read it: no /ToUnicode entry and no /W entry, so
// U+FFFD and the default width of 1000.
constexpr double kUnknownCodeWidth = 1.0;

class WrittenFontDecoder final : public DecodedFontBase {
  public:
    WrittenFontDecoder(FaceId face, std::shared_ptr<const WrittenCodes> codes, FontDescription description)
        : DecodedFontBase(std::move(description)), face_(face), codes_(std::move(codes)) {
        const uint32_t space = GlyphForCharacter(face_, U' ');
        // A face without a space glyph: half the written font's default width, as its saved form reports.
        spaceWidth_ = space != 0 ? GlyphWidth1000(face_, space) / 1000.0 : kUnknownCodeWidth / 2;
    }

    void Decode(std::string_view bytes, std::vector<DecodedGlyph>& out) const override {
        for (size_t pos = 0; pos < bytes.size();) {
            // A trailing odd byte is a short code, as Identity-H decoding reads it.
            const int length = bytes.size() - pos >= 2 ? 2 : 1;
            uint32_t code = 0;
            for (int i = 0; i < length; ++i)
                code = (code << 8) | static_cast<uint8_t>(bytes[pos + size_t(i)]);
            DecodedGlyph glyph;
            glyph.code = code;
            glyph.byteCount = length;
            glyph.text = u"\uFFFD";
            glyph.width = kUnknownCodeWidth;
            if (const auto found = codes_->glyphOfCode.find(code);
                length == 2 && found != codes_->glyphOfCode.end()) {
                glyph.width = GlyphWidth1000(face_, found->second) / 1000.0;
                const auto text = codes_->textOf.find(code);
                if (text != codes_->textOf.end() && !text->second.empty()) glyph.text = text->second;
            }
            out.push_back(std::move(glyph));
            pos += size_t(length);
        }
    }

    double SpaceWidth() const override { return spaceWidth_; }
    bool Vertical() const override { return false; }

  private:
    FaceId face_;
    std::shared_ptr<const WrittenCodes> codes_;
    double spaceWidth_ = 0;
};

}  // namespace

std::shared_ptr<const DecodedFont> MakeWrittenFontDecoder(FaceId face,
                                                          std::shared_ptr<const WrittenCodes> codes,
                                                          FontDescription description) {
    return std::make_shared<WrittenFontDecoder>(face, std::move(codes), std::move(description));
}

}  // namespace pdfengine
