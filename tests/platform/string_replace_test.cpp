/*
 * Checks ReplaceAll with a table of texts, covering overlap, empty strings, and bytes outside
 * ASCII.
 */
#include "platform/string_replace.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ReplaceAllTest, Cases) {
    struct Case {
        std::string text, pattern, replacement, result;
    };
    // In "aaa" the match at 0 uses two characters and the search resumes at 2, where the single
    // "a" left over is too short to match, giving "ba".
    const Case cases[] = {
        {"https://x.example/?ref=AFF&id=AFF", "AFF", "me", "https://x.example/?ref=me&id=me"},
        {"aaa", "aa", "b", "ba"},  // left to right, not overlapping
        {"aaaa", "aa", "b", "bb"},
        {"abc", "b", "bb", "abbc"},  // inserted text is not searched again
        {"aXa", "a", "aa", "aaXaa"},
        {"ABC abc", "b", "x", "ABC axc"},  // letter case significant
        {"abc", "", "x", "abc"},           // empty pattern: unchanged
        {"abc", "abc", "", ""},
        {"", "a", "b", ""},
        {"abc", "abcd", "x", "abc"},
        {"caf\xE9 caf\xE9", "\xE9", "e", "cafe cafe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.pattern);
        EXPECT_EQ(ReplaceAll(c.text, c.pattern, c.replacement), c.result);
    }
}

}  // namespace
