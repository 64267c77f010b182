#include "ChatGPTAuthKit/HTTPCallbackRequest.h"

#include <vector>

namespace {

// The length of the line break at the start of `text` (a CR LF pair counts as one),
// or 0 when `text` does not start with one.
std::size_t lineBreakLength(std::string_view text)
{
    if (text.starts_with("\r\n")) {
        return 2;
    }
    const char first = text.front();
    if (first == '\n' || first == '\v' || first == '\f' || first == '\r') {
        return 1;
    }
    if (text.starts_with("\xC2\x85")) { // U+0085
        return 2;
    }
    if (text.starts_with("\xE2\x80\xA8") || text.starts_with("\xE2\x80\xA9")) { // U+2028, U+2029
        return 3;
    }
    return 0;
}

std::string_view firstNonEmptyLine(std::string_view text)
{
    std::size_t start = 0;
    for (std::size_t position = 0; position < text.size();) {
        if (const std::size_t length = lineBreakLength(text.substr(position))) {
            if (position > start) {
                return text.substr(start, position - start);
            }
            position += length;
            start = position;
        } else {
            ++position;
        }
    }
    return text.substr(start);
}

std::vector<std::string_view> piecesBetweenSpaces(std::string_view line)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start < line.size()) {
        const std::size_t end = std::min(line.find(' ', start), line.size());
        if (end > start) {
            pieces.push_back(line.substr(start, end - start));
        }
        start = end + 1;
    }
    return pieces;
}

} // namespace

std::optional<std::string> HTTPCallbackRequest::requestTarget(std::string_view rawRequest)
{
    const std::string_view line = firstNonEmptyLine(rawRequest);
    const auto pieces = piecesBetweenSpaces(line);
    if (pieces.size() != 3 || pieces[0] != "GET" || !pieces[2].starts_with("HTTP/1.")) {
        return std::nullopt;
    }
    const std::string_view target = pieces[1];
    if (!target.starts_with('/') || target.starts_with("//") || target.find('#') != std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(target);
}
