/*
 * Converts identifiers between 16 bytes and hyphenated text, makes random ones and hashes them.
 * `parse` and `format` mirror each other: one expects hyphens at text positions 8, 13, 18 and 23,
 * the other inserts them before bytes 4, 6, 8 and 10, so text from `format` parses back to the
 * same bytes.
 */
#include "Support/Uuid.h"

#include <QRandomGenerator>

namespace {

constexpr bool isHyphenPosition(std::size_t index)
{
    return index == 8 || index == 13 || index == 18 || index == 23;
}

int hexValue(char character)
{
    if (character >= '0' && character <= '9') {
        return character - '0';
    }
    if (character >= 'a' && character <= 'f') {
        return character - 'a' + 10;
    }
    if (character >= 'A' && character <= 'F') {
        return character - 'A' + 10;
    }
    return -1;
}

std::string format(const Uuid::Bytes& bytes, const char* digits)
{
    std::string text;
    text.reserve(36);
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        if (index == 4 || index == 6 || index == 8 || index == 10) {
            text.push_back('-');
        }
        text.push_back(digits[bytes[index] >> 4]);
        text.push_back(digits[bytes[index] & 0x0f]);
    }
    return text;
}

} // namespace

std::optional<Uuid> Uuid::parse(std::string_view text)
{
    if (text.size() != 36) {
        return std::nullopt;
    }
    Bytes bytes{};
    std::size_t byteIndex = 0;
    for (std::size_t index = 0; index < text.size();) {
        if (isHyphenPosition(index)) {
            if (text[index] != '-') {
                return std::nullopt;
            }
            ++index;
            continue;
        }
        // Every group has an even number of digits, so a pair never straddles an expected hyphen.
        // The length check keeps `index + 1` in range: the last pair sits at 34 and 35.
        const int high = hexValue(text[index]);
        const int low = hexValue(text[index + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes[byteIndex++] = static_cast<std::uint8_t>(high << 4 | low);
        index += 2;
    }
    return Uuid(bytes);
}

Uuid Uuid::random()
{
    Bytes bytes{};
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        // Each word yields four bytes, lowest first: byte 6 is bits 16 to 23 of `words[1]`.
        bytes[index] = static_cast<std::uint8_t>(words[index / 4] >> (8 * (index % 4)));
    }
    // Version 4 fixes the high half of byte 6 and the top two bits of byte 8: 0xff becomes 0x4f
    // and 0xbf respectively.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
    return Uuid(bytes);
}

std::string Uuid::uppercaseString() const
{
    return format(bytes_, "0123456789ABCDEF");
}

std::string Uuid::lowercaseString() const
{
    return format(bytes_, "0123456789abcdef");
}

std::size_t std::hash<Uuid>::operator()(const Uuid& uuid) const noexcept
{
    std::size_t hash = 1469598103934665603ull;
    for (auto byte : uuid.bytes()) {
        hash = (hash ^ byte) * 1099511628211ull;
    }
    return hash;
}
