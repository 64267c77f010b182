#include "Support/UnicodeText.h"

#include <QChar>
#include <QString>
#include <QTextBoundaryFinder>

namespace {

constexpr char32_t invalidCodePoint = 0xFFFFFFFF;

bool isContinuationByte(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Decodes the code point starting at `position`; an invalid sequence decodes as
// `invalidCodePoint` of length one, so no byte is skipped.
std::pair<char32_t, std::size_t> decodeAt(std::string_view text, std::size_t position)
{
    const auto lead = static_cast<unsigned char>(text[position]);
    std::size_t length = 0;
    char32_t codePoint = 0;
    if (lead < 0x80) {
        return {lead, 1};
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        return {invalidCodePoint, 1};
    }
    if (position + length > text.size()) {
        return {invalidCodePoint, 1};
    }
    for (std::size_t index = 1; index < length; ++index) {
        const auto byte = static_cast<unsigned char>(text[position + index]);
        if (!isContinuationByte(byte)) {
            return {invalidCodePoint, 1};
        }
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    return {codePoint, length};
}

// The start of the code point that ends just before `end`.
std::size_t previousStart(std::string_view text, std::size_t end)
{
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && isContinuationByte(static_cast<unsigned char>(text[start]))) {
        --start;
    }
    if (decodeAt(text, start).second != end - start) {
        return end - 1;
    }
    return start;
}

template <typename Predicate>
std::string trimming(std::string_view text, Predicate shouldTrim)
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto [codePoint, length] = decodeAt(text, begin);
        if (!shouldTrim(codePoint)) {
            break;
        }
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        const std::size_t start = previousStart(text, end);
        if (!shouldTrim(decodeAt(text, start).first)) {
            break;
        }
        end = start;
    }
    return std::string(text.substr(begin, end - begin));
}

} // namespace

std::size_t graphemeCount(std::string_view text)
{
    const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
    std::size_t count = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

bool isWhitespace(char32_t codePoint)
{
    return codePoint == U'\t' || (codePoint <= 0x10FFFF && QChar::category(codePoint) == QChar::Separator_Space);
}

bool isWhitespaceOrNewline(char32_t codePoint)
{
    if ((codePoint >= 0x0A && codePoint <= 0x0D) || codePoint == 0x85 || isWhitespace(codePoint)) {
        return true;
    }
    if (codePoint > 0x10FFFF) {
        return false;
    }
    const auto category = QChar::category(codePoint);
    return category == QChar::Separator_Line || category == QChar::Separator_Paragraph;
}

std::string trimmingWhitespace(std::string_view text)
{
    return trimming(text, isWhitespace);
}

std::string trimmingWhitespaceAndNewlines(std::string_view text)
{
    return trimming(text, isWhitespaceOrNewline);
}

std::string trimmingSpacesAndTabs(std::string_view text)
{
    return trimming(text, [](char32_t codePoint) { return codePoint == U' ' || codePoint == U'\t'; });
}
