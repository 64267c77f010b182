#include "OpenAICompatibleKit/ChatCompletionErrorMessage.h"

#include "Support/UnicodeText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t maximumMessageCharacters = 300;

// A member that is present and not null, or null.
const nlohmann::json* member(const nlohmann::json& object, std::string_view key)
{
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

bool isContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The first `count` user-perceived characters of valid UTF-8 `text`. A prefix counts
// the clusters of the whole text that end inside it, plus one for a cluster it cuts, so
// the count grows with the prefix; the longest prefix of at most `count` characters
// therefore ends at a cluster boundary.
std::string graphemePrefix(std::string_view text, std::size_t count)
{
    if (graphemeCount(text) <= count) {
        return std::string(text);
    }
    std::vector<std::size_t> codePointEnds;
    for (std::size_t index = 1; index < text.size(); ++index) {
        if (!isContinuationByte(text[index])) {
            codePointEnds.push_back(index);
        }
    }
    // The first code-point end whose prefix holds more than `count` characters.
    const auto tooLong = std::partition_point(codePointEnds.begin(), codePointEnds.end(), [&](std::size_t end) {
        return graphemeCount(text.substr(0, end)) <= count;
    });
    const std::size_t length = tooLong == codePointEnds.begin() ? 0 : *std::prev(tooLong);
    return std::string(text.substr(0, length));
}

} // namespace

std::optional<std::string> chatCompletionErrorMessage(std::string_view errorBody)
{
    const auto envelope = nlohmann::json::parse(errorBody, nullptr, /*allow_exceptions=*/false);
    if (!envelope.is_object()) {
        return std::nullopt;
    }
    const auto* error = member(envelope, "error");
    const auto* errorMessage = error && error->is_object() ? member(*error, "message") : nullptr;
    const auto* topLevelMessage = member(envelope, "message");
    if ((error && !error->is_object()) || (errorMessage && !errorMessage->is_string())
        || (topLevelMessage && !topLevelMessage->is_string())) {
        return std::nullopt;
    }
    const auto* message = errorMessage ? errorMessage : topLevelMessage;
    if (!message) {
        return std::nullopt;
    }
    return graphemePrefix(message->get_ref<const std::string&>(), maximumMessageCharacters);
}
