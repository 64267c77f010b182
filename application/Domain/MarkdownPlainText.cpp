#include "Domain/MarkdownPlainText.h"

#include "Domain/HtmlCharacterReference.h"

#include <md4c.h>

#include <limits>

namespace {

constexpr char utf8ReplacementCharacter[] = "\xEF\xBF\xBD";

// The text gathered so far, and whether a block began or ended since its last character.
struct PlainText {
    std::string text;
    bool atBlockBoundary = false;
};

// Marks a block's start or end: the next text, if any, is set apart from what came before.
int noteBlockBoundary(MD_BLOCKTYPE, void*, void* userdata)
{
    static_cast<PlainText*>(userdata)->atBlockBoundary = true;
    return 0;
}

// Two blocks read as one space between them. Only a code block's last line feed comes before
// a boundary; it gives way to the space.
void separateBlock(PlainText& output)
{
    if (!output.atBlockBoundary) {
        return;
    }
    output.atBlockBoundary = false;
    while (!output.text.empty() && output.text.back() == '\n') {
        output.text.pop_back();
    }
    if (!output.text.empty() && output.text.back() != ' ') {
        output.text += ' ';
    }
}

void appendText(PlainText& plain, MD_TEXTTYPE type, std::string_view text)
{
    if (type == MD_TEXT_HTML) {
        return;
    }
    separateBlock(plain);
    std::string& output = plain.text;
    switch (type) {
    case MD_TEXT_NORMAL:
    case MD_TEXT_CODE:
    case MD_TEXT_LATEXMATH: output += text; break;
    case MD_TEXT_NULLCHAR: output += utf8ReplacementCharacter; break;
    case MD_TEXT_BR: output += '\n'; break;
    case MD_TEXT_SOFTBR: output += ' '; break;
    case MD_TEXT_ENTITY:
        // A name HTML does not define stays as written.
        output += decodeHtmlCharacterReference(text).value_or(std::string(text));
        break;
    case MD_TEXT_HTML: break;
    }
}

int collectText(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* userdata)
{
    try {
        appendText(*static_cast<PlainText*>(userdata), type, std::string_view(text, size));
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
    parser.enter_block = noteBlockBoundary;
    parser.leave_block = noteBlockBoundary;
    parser.enter_span = [](MD_SPANTYPE, void*, void*) { return 0; };
    parser.leave_span = [](MD_SPANTYPE, void*, void*) { return 0; };
    parser.text = collectText;
    PlainText output;
    if (md_parse(markdown.data(), static_cast<MD_SIZE>(markdown.size()), &parser, &output) != 0) {
        return std::nullopt;
    }
    return std::move(output.text);
}
