/*
 * Picks a text's direction from a single code point, which firstAlphabeticCodePoint finds and a
 * small table of ranges classifies.
 */
#include "OrvaneCore/ContentWritingDirection.h"

#include "Support/UnicodeText.h"

#include <algorithm>

namespace {

struct CodePointRange {
    char32_t first;
    char32_t last;
};

// Both ends are inclusive: U+05D0 lies in the first range and gives right to left, U+0041 lies in
// none.
constexpr CodePointRange rightToLeftRanges[] = {
    {0x0590, 0x08FF}, {0xFB1D, 0xFDFF}, {0xFE70, 0xFEFC}, {0x10800, 0x10FFF}, {0x1E800, 0x1EFFF},
};

} // namespace

ContentWritingDirection detectContentWritingDirection(std::string_view text)
{
    const auto codePoint = firstAlphabeticCodePoint(text);
    if (!codePoint) {
        return ContentWritingDirection::leftToRight;
    }
    const bool rightToLeft = std::ranges::any_of(rightToLeftRanges, [&](const CodePointRange& range) {
        return *codePoint >= range.first && *codePoint <= range.last;
    });
    return rightToLeft ? ContentWritingDirection::rightToLeft : ContentWritingDirection::leftToRight;
}
