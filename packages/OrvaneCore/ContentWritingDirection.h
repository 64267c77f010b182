#pragma once

#include <string_view>

// Whether a text is laid out from the left or from the right.
enum class ContentWritingDirection { leftToRight, rightToLeft };

// The first code point with the Unicode property Alphabetic decides: right to left when
// it belongs to a right-to-left script block (Hebrew, Arabic, Syriac, Thaana, N'Ko, their
// presentation forms, and the right-to-left blocks of the supplementary planes), left to
// right otherwise. Digits, punctuation, symbols and spaces before it play no part; a text
// without an alphabetic code point is left to right. The rest of the text is not read.
ContentWritingDirection detectContentWritingDirection(std::string_view text);
