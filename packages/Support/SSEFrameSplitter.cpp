#include "Support/SSEFrameSplitter.h"

#include "Support/UnicodeText.h"

#include <utility>

namespace {

constexpr std::string_view dataPrefix = "data:";

bool isAsciiWhitespaceOrNewline(char byte)
{
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

bool isAscii(char byte)
{
    return static_cast<unsigned char>(byte) < 0x80;
}

// Appends `text` without the white space and line breaks at its ends. Most data lines
// end in ASCII, which is handled here; the full Unicode set is looked up only where an
// end is not ASCII.
void appendTrimmed(std::string& data, std::string_view text)
{
    while (!text.empty() && isAsciiWhitespaceOrNewline(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isAsciiWhitespaceOrNewline(text.back())) {
        text.remove_suffix(1);
    }
    if (!text.empty() && (!isAscii(text.front()) || !isAscii(text.back()))) {
        data += trimmingWhitespaceAndNewlines(text);
    } else {
        data += text;
    }
}

} // namespace

std::optional<std::string> SSEFrameSplitter::finish()
{
    std::string rest = std::exchange(buffer_, {});
    scanOffset_ = 0;
    if (trimmingWhitespaceAndNewlines(rest).empty()) {
        return std::nullopt;
    }
    return rest;
}

std::optional<std::string> SSEFrameSplitter::data(std::string_view frame)
{
    std::optional<std::string> data;
    std::size_t lineStart = 0;
    while (lineStart < frame.size()) {
        std::size_t lineEnd = frame.find_first_of("\r\n", lineStart);
        if (lineEnd == std::string_view::npos) {
            lineEnd = frame.size();
        }
        const std::string_view line = frame.substr(lineStart, lineEnd - lineStart);
        if (line.starts_with(dataPrefix)) {
            if (data) {
                data->push_back('\n');
            } else {
                data.emplace();
            }
            appendTrimmed(*data, line.substr(dataPrefix.size()));
        }
        // A CR LF pair leaves an empty line between its two breaks, which is ignored.
        lineStart = lineEnd + 1;
    }
    return data;
}
