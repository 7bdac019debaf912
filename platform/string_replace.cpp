/*
 * Builds the result in a new string, searching only the unchanged source text.
 */
#include "platform/string_replace.h"

std::string ReplaceAll(const std::string& text, const std::string& pattern, const std::string& replacement) {
    // An empty pattern would match without moving start, so the loop would never end.
    if (pattern.empty()) return text;
    std::string result;
    size_t start = 0;
    for (size_t found = text.find(pattern); found != std::string::npos; found = text.find(pattern, start)) {
        result.append(text, start, found - start);
        result += replacement;
        start = found + pattern.size();
    }
    result.append(text, start, std::string::npos);
    return result;
}
