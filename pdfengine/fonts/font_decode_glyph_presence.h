// What writing text with a document's own font needs from its decoder besides the glyphs the embedded
// program really draws (EmbeddedProgram::Draws): the reverse of the decoding (text to codes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace pdfengine {

// Text to the bytes of its code: the reverse of a font's decoding. Encoding takes the longest text that
// has a code first, so ligature glyphs the font decodes to several characters are used again.
class TextCodes {
  public:
    // Keeps the bytes added first for a text, unless later bytes have a higher rank.
    void Add(std::u16string text, std::string bytes, int rank);
    std::optional<std::string> Encode(std::u16string_view text) const;
    bool Empty() const { return codes_.empty(); }

  private:
    std::unordered_map<std::u16string, std::pair<std::string, int>> codes_;
    size_t longest_ = 0;
};

// True for text made only of space characters (space, no-break space, the typographic spaces).
bool IsSpaceText(std::u16string_view text);

}  // namespace pdfengine
