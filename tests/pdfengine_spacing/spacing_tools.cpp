/*
 * Finds the first exact match in a word list; a miss is a non-fatal failure, so callers continue
 * with zero coordinates.
 */
#include "spacing_tools.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace spacingtest {

Word FindWord(const std::vector<Word>& words, const std::string& text) {
    auto found = std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == text; });
    if (found != words.end()) return *found;
    ADD_FAILURE() << "no word " << text;
    return {text, 0, 0, 0, 0};
}

}  // namespace spacingtest
