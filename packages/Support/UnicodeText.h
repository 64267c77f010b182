#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Unicode rules on UTF-8 text, in one place. Trimming removes whole code points from
// both ends and leaves every other byte as it was.

// The number of user-perceived characters (extended grapheme clusters).
std::size_t graphemeCount(std::string_view text);

// Space separators (category Zs) and the horizontal tab.
bool isWhitespace(char32_t codePoint);
// The above plus every other separator (Zl, Zp) and U+000A to U+000D and U+0085.
bool isWhitespaceOrNewline(char32_t codePoint);

std::string trimmingWhitespace(std::string_view text);
std::string trimmingWhitespaceAndNewlines(std::string_view text);
// Only U+0020 and U+0009.
std::string trimmingSpacesAndTabs(std::string_view text);
