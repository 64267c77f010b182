#include "OpenAICompatibleKit/ChatCompletionErrorMessage.h"

#include "Support/JsonFields.h"
#include "Support/UnicodeText.h"

#include <nlohmann/json.hpp>

namespace {

constexpr std::size_t maximumMessageCharacters = 300;

} // namespace

std::optional<std::string> chatCompletionErrorMessage(std::string_view errorBody)
{
    const auto envelope = nlohmann::json::parse(errorBody, nullptr, /*allow_exceptions=*/false);
    if (!envelope.is_object()) {
        return std::nullopt;
    }
    const auto* error = nonNullJsonMember(envelope, "error");
    const auto* errorMessage = error && error->is_object() ? nonNullJsonMember(*error, "message") : nullptr;
    const auto* topLevelMessage = nonNullJsonMember(envelope, "message");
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
