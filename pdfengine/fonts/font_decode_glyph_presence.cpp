/*
 * Builds the table from text to code bytes as entries are added, then encodes a string by taking
 * the longest known piece at each position; one piece without a code fails the whole string.
 */
#include "pdfengine/fonts/font_decode_glyph_presence.h"

#include <algorithm>

namespace pdfengine {

void TextCodes::Add(std::u16string text, std::string bytes, int rank) {
    if (text.empty() || bytes.empty()) return;
    auto [entry, added] = codes_.try_emplace(std::move(text), bytes, rank);
    // A tie in rank keeps the earlier bytes: after rank 1, another rank 1 changes nothing, while
    // rank 2 replaces them.
    if (!added && rank > entry->second.second) entry->second = {std::move(bytes), rank};
    longest_ = std::max(longest_, entry->first.size());
}

std::optional<std::string> TextCodes::Encode(std::u16string_view text) const {
    std::string bytes;
    std::u16string key;
    size_t pos = 0;
    while (pos < text.size()) {
        bool found = false;
        // longest_ bounds the search. With codes for "f", "i" and "fi", the text "fi" becomes the
        // one code of "fi".
        for (size_t length = std::min(longest_, text.size() - pos); length > 0 && !found; --length) {
            key.assign(text.substr(pos, length));
            if (auto it = codes_.find(key); it != codes_.end()) {
                bytes += it->second.first;
                pos += length;
                found = true;
            }
        }
        if (!found) return std::nullopt;
    }
    return bytes;
}

bool IsSpaceText(std::u16string_view text) {
    if (text.empty()) return false;
    for (char16_t unit : text) {
        const bool space = unit == u' ' || unit == u'\u00A0' || (unit >= u'\u2000' && unit <= u'\u200A') ||
                           unit == u'\u202F' || unit == u'\u205F' || unit == u'\u3000';
        if (!space) return false;
    }
    return true;
}

}  // namespace pdfengine
