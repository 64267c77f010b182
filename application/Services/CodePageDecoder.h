#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Decodes text in Windows, DOS and Mac code pages (given by their Windows numbers: 1252,
// 1251, 437, 932, 10000, …) to UTF-8 through iconv, keeping one converter per code page.
// A code page it does not know is read as 1252; a byte sequence the code page does not
// define becomes U+FFFD, one for each byte passed over, so the text never grows by more
// than one character for each byte.
class CodePageDecoder {
public:
    CodePageDecoder() = default;
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;
    ~CodePageDecoder();

    void decode(int codePage, std::string_view bytes, std::string& text);

private:
    // The open converter of the code page, or null when iconv cannot convert from it.
    void* converter(int codePage);

    std::vector<std::pair<int, void*>> converters_;
};
