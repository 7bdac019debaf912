// Text between the UTF-16 the engine speaks and the UTF-8 the tests write and the checkers print.
#pragma once

#include <string>
#include <string_view>

namespace testsupport {

// A surrogate pair becomes one character; a lone surrogate is written as it stands.
std::string Utf8(std::u16string_view text);
// The tests' own UTF-8 (not validated: a cut sequence takes what bytes there are).
std::u16string Utf16(std::string_view utf8);

}  // namespace testsupport
