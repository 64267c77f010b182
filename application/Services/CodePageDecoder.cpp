#include "Services/CodePageDecoder.h"

#include "Support/UnicodeText.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstddef>

namespace {

constexpr int fallbackCodePage = 1252;
constexpr char32_t replacementCharacter = 0xFFFD;

// Only these code pages are opened, so a document cannot make the decoder try
// converters without end.
const char* iconvName(int codePage)
{
    switch (codePage) {
    case 437: return "CP437";
    case 737: return "CP737";
    case 775: return "CP775";
    case 850: return "CP850";
    case 852: return "CP852";
    case 855: return "CP855";
    case 857: return "CP857";
    case 860: return "CP860";
    case 861: return "CP861";
    case 862: return "CP862";
    case 863: return "CP863";
    case 864: return "CP864";
    case 865: return "CP865";
    case 866: return "CP866";
    case 869: return "CP869";
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 1361: return "JOHAB";
    case 10000: return "MACINTOSH";
    case 10007: return "MAC-CYRILLIC";
    case 65001: return "UTF-8";
    default: return nullptr;
    }
}

// Windows-1252 without iconv, for systems that lack its converter modules.
constexpr std::array<char16_t, 32> windows1252From80To9F = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

void decodeWindows1252(std::string_view bytes, std::string& text)
{
    for (const char character : bytes) {
        const auto byte = static_cast<unsigned char>(character);
        appendUtf8(text, byte >= 0x80 && byte <= 0x9F ? windows1252From80To9F[byte - 0x80] : byte);
    }
}

void decodeUnsupported(std::string_view bytes, std::string& text)
{
    for (const char character : bytes) {
        const auto byte = static_cast<unsigned char>(character);
        appendUtf8(text, byte < 0x80 ? byte : replacementCharacter);
    }
}

// Writes out what the converter still holds (a stateful code page such as 1258 keeps a
// base letter back until it sees whether a combining mark follows) and returns it to its
// initial state.
void flushConverter(iconv_t converter, std::string& text)
{
    std::array<char, 64> buffer;
    char* output = buffer.data();
    std::size_t outputLeft = buffer.size();
    iconv(converter, nullptr, nullptr, &output, &outputLeft);
    text.append(buffer.data(), static_cast<std::size_t>(output - buffer.data()));
}

void decodeWithIconv(iconv_t converter, std::string_view bytes, std::string& text)
{
    std::array<char, 1024> buffer;
    // iconv's interface is not const-correct; it only reads the input.
    char* input = const_cast<char*>(bytes.data());
    std::size_t inputLeft = bytes.size();
    while (inputLeft > 0) {
        char* output = buffer.data();
        std::size_t outputLeft = buffer.size();
        const std::size_t result = iconv(converter, &input, &inputLeft, &output, &outputLeft);
        const int error = errno;
        text.append(buffer.data(), static_cast<std::size_t>(output - buffer.data()));
        if (result != static_cast<std::size_t>(-1) || error == E2BIG) {
            continue;
        }
        // An undefined byte, or a lead byte without its trail byte: pass over one byte
        // and try again from the next.
        flushConverter(converter, text);
        appendUtf8(text, replacementCharacter);
        ++input;
        --inputLeft;
    }
    flushConverter(converter, text);
}

bool isAscii(std::string_view bytes)
{
    for (const char character : bytes) {
        if (static_cast<unsigned char>(character) >= 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

CodePageDecoder::~CodePageDecoder()
{
    for (const auto& [codePage, converter] : converters_) {
        if (converter != nullptr) {
            iconv_close(static_cast<iconv_t>(converter));
        }
    }
}

void CodePageDecoder::decode(int codePage, std::string_view bytes, std::string& text)
{
    // Every code page read here agrees with ASCII outside its multi-byte sequences, and
    // those start with a byte above 0x7F.
    if (isAscii(bytes)) {
        text.append(bytes);
        return;
    }
    if (iconvName(codePage) == nullptr) {
        codePage = fallbackCodePage;
    }
    if (void* open = converter(codePage); open != nullptr) {
        decodeWithIconv(static_cast<iconv_t>(open), bytes, text);
    } else if (codePage == fallbackCodePage) {
        decodeWindows1252(bytes, text);
    } else {
        decodeUnsupported(bytes, text);
    }
}

void* CodePageDecoder::converter(int codePage)
{
    for (const auto& [knownCodePage, converter] : converters_) {
        if (knownCodePage == codePage) {
            return converter;
        }
    }
    const iconv_t opened = iconv_open("UTF-8", iconvName(codePage));
    void* converter = opened == reinterpret_cast<iconv_t>(-1) ? nullptr : static_cast<void*>(opened);
    converters_.emplace_back(codePage, converter);
    return converter;
}
