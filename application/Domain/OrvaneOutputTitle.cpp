#include "Domain/OrvaneOutputTitle.h"

#include "Support/UnicodeText.h"

#include <string_view>
#include <vector>

namespace {

constexpr std::size_t maximumWordCount = 8;

// Lines split at every line feed that is a character of its own: a carriage return and
// a line feed form one character, which is no line feed, so they do not split.
std::vector<std::string_view> lines(std::string_view text)
{
    std::vector<std::string_view> result;
    std::size_t start = 0;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] == '\n' && (index == 0 || text[index - 1] != '\r')) {
            result.push_back(text.substr(start, index - start));
            start = index + 1;
        }
    }
    result.push_back(text.substr(start));
    return result;
}

std::string firstNonEmptyLine(std::string_view text)
{
    for (const auto line : lines(text)) {
        auto trimmed = trimmingWhitespace(line);
        if (!trimmed.empty()) {
            return trimmed;
        }
    }
    return std::string(text);
}

std::string firstWords(std::string_view text)
{
    std::string result;
    std::size_t count = 0;
    std::size_t position = 0;
    while (count < maximumWordCount && position < text.size()) {
        const auto end = std::min(text.find(' ', position), text.size());
        if (end > position) {
            if (!result.empty()) {
                result += ' ';
            }
            result += text.substr(position, end - position);
            ++count;
        }
        position = end + 1;
    }
    return result;
}

void removeAll(std::string& text, std::string_view mark)
{
    std::string result;
    result.reserve(text.size());
    std::size_t position = 0;
    while (true) {
        const auto found = text.find(mark, position);
        result.append(text, position, found == std::string::npos ? std::string::npos : found - position);
        if (found == std::string::npos) {
            break;
        }
        position = found + mark.size();
    }
    text = std::move(result);
}

} // namespace

namespace OrvaneOutputTitle {

std::string extract(const OrvaneOutput& output)
{
    const auto line = firstNonEmptyLine(output.text);
    const auto headingText = std::string_view(line).substr(std::min(line.find_first_not_of('#'), line.size()));
    auto title = firstWords(trimmingWhitespace(headingText));
    if (title.empty()) {
        // Chosen before the emphasis marks go: a line of nothing but marks gives an empty title.
        title = std::string("Orvane ") + actionTitle(output.action());
    }
    removeAll(title, "**");
    removeAll(title, "*");
    removeAll(title, "`");
    return trimmingWhitespace(title);
}

const char* actionTitle(OrvaneAction action)
{
    return action == OrvaneAction::translate ? "Translation" : "Summary";
}

} // namespace OrvaneOutputTitle
