#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Unicode rules on UTF-8 text, in one place. Trimming removes whole code points from
// both ends and leaves every other byte as it was.

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);

// The text with every ill-formed UTF-8 sequence replaced by U+FFFD, as a lenient
// decoder reads bytes "as UTF-8 text".
std::string replacingInvalidUtf8(std::string_view text);

// The number of user-perceived characters (extended grapheme clusters).
std::size_t graphemeCount(std::string_view text);
// The first `count` user-perceived characters of `text`; the whole text when it has no more.
std::string graphemePrefix(std::string_view text, std::size_t count);
// The longest run of whole user-perceived characters from the start of `text` that takes at
// most `maximumBytes` bytes of UTF-8; empty when the first character alone is longer.
std::string graphemePrefixWithinBytes(std::string_view text, std::size_t maximumBytes);

// Whether `text` contains `part` the way a search field matches: case-insensitive and
// diacritic-insensitive (both sides decomposed (NFD), nonspacing marks dropped, case folded).
// The rule is the same in every locale. An empty `part` is contained nowhere.
bool localizedStandardContains(std::string_view text, std::string_view part);
// The form both sides take for that test, so a caller matching many parts against one text
// folds it once: `localizedStandardContains(t, p)` is `foldedForSearch(t)` containing a
// non-empty `foldedForSearch(p)`.
std::string foldedForSearch(std::string_view text);

// Space separators (category Zs) and the horizontal tab.
bool isWhitespace(char32_t codePoint);
// The above plus every other separator (Zl, Zp) and U+000A to U+000D and U+0085.
bool isWhitespaceOrNewline(char32_t codePoint);

std::string trimmingWhitespace(std::string_view text);
std::string trimmingWhitespaceAndNewlines(std::string_view text);
// The same part of `text` in place, for a long text that need not be copied.
std::string_view trimmedOfWhitespaceAndNewlines(std::string_view text);
// Only U+0020 and U+0009.
std::string trimmingSpacesAndTabs(std::string_view text);
// The pieces of `text` between runs of whitespace and newlines, without empty pieces.
std::vector<std::string> splittingAtWhitespaceAndNewlines(std::string_view text);

// The Unicode property Alphabetic: letters (L*), letter numbers (Nl) and the marks and
// symbols marked Other_Alphabetic (such as Arabic and Hebrew vowel signs, Indic vowel
// signs, circled letters). Not the same as "is a letter".
bool isAlphabetic(char32_t codePoint);

// Letters, marks and numbers (general categories L*, M*, N*).
bool isAlphanumeric(char32_t codePoint);
// The first code point of `text` that is Alphabetic, or none; bytes that are not
// valid UTF-8 are passed over.
std::optional<char32_t> firstAlphabeticCodePoint(std::string_view text);
// Appends the UTF-8 encoding of `codePoint`; a surrogate or a value past U+10FFFF is
// appended as U+FFFD.
void appendUtf8(std::string& text, char32_t codePoint);
