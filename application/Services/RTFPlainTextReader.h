#pragma once

#include <string>
#include <string_view>

// The plain text of an RTF document, as a rich-text viewer would show it: paragraphs and
// line breaks as line feeds, tabs as tabs, characters decoded from the document's code
// page and Unicode escapes; tables of fonts, colours and styles, document information,
// pictures and ignorable destinations left out. Reads untrusted input in linear time
// with bounded nesting. Throws RTFReadingError for a document it cannot read.
struct RTFPlainTextReader {
    RTFPlainTextReader() = delete;
    static std::string plainText(std::string_view document);
};
