/*
 * Cuts a PDF base font name with string views and copies only the family part at the end:
 * "ABCDEF+Arial,Bold" gives "Arial" and sets StyleBold.
 */
#include "textedit/font_name.h"

#include <string_view>

void SplitFontName(const char* name, int32_t length, std::string& family, int32_t& style) {
    // A zero or negative length gives an empty view and so an empty family.
    std::string_view rest(name, length > 0 ? static_cast<size_t>(length) : 0);
    // A subset prefix is six characters and "+"; the six are not examined.
    if (rest.size() > 7 && rest[6] == '+') rest.remove_prefix(7);

    std::string_view familyPart = rest;
    const size_t comma = rest.find(',');
    if (comma != std::string_view::npos) {
        familyPart = rest.substr(0, comma);
        const std::string_view styleWord = rest.substr(comma + 1);
        if (styleWord == "BoldItalic") {
            style |= StyleItalic | StyleBold;
        } else if (styleWord == "Italic") {
            style |= StyleItalic;
        } else if (styleWord == "Bold") {
            style |= StyleBold;
        }
    }
    family.assign(familyPart.substr(0, MaxFamilyLength));
}
