#include "Domain/MarkdownPlainText.h"

#include "Domain/HtmlCharacterReference.h"

#include <md4c.h>

#include <limits>

namespace {

constexpr char replacementCharacter[] = "\xEF\xBF\xBD";

void appendText(std::string& output, MD_TEXTTYPE type, std::string_view text)
{
    switch (type) {
    case MD_TEXT_NORMAL:
    case MD_TEXT_CODE:
    case MD_TEXT_LATEXMATH:
        output += text;
        break;
    case MD_TEXT_NULLCHAR:
        output += replacementCharacter;
        break;
    case MD_TEXT_BR:
        output += '\n';
        break;
    case MD_TEXT_SOFTBR:
        output += ' ';
        break;
    case MD_TEXT_ENTITY:
        // A name HTML does not define stays as written.
        output += decodeHtmlCharacterReference(text).value_or(std::string(text));
        break;
    case MD_TEXT_HTML:
        break;
    }
}

int collectText(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* userdata)
{
    try {
        appendText(*static_cast<std::string*>(userdata), type, std::string_view(text, size));
        return 0;
    } catch (...) {
        return -1; // stops the parser, which then reports the failure
    }
}

} // namespace

std::optional<std::string> markdownPlainText(std::string_view markdown)
{
    if (markdown.size() > std::numeric_limits<MD_SIZE>::max()) {
        return std::nullopt;
    }
    MD_PARSER parser{};
    parser.flags = MD_DIALECT_GITHUB;
    parser.enter_block = [](MD_BLOCKTYPE, void*, void*) { return 0; };
    parser.leave_block = [](MD_BLOCKTYPE, void*, void*) { return 0; };
    parser.enter_span = [](MD_SPANTYPE, void*, void*) { return 0; };
    parser.leave_span = [](MD_SPANTYPE, void*, void*) { return 0; };
    parser.text = collectText;
    std::string output;
    if (md_parse(markdown.data(), static_cast<MD_SIZE>(markdown.size()), &parser, &output) != 0) {
        return std::nullopt;
    }
    return output;
}
