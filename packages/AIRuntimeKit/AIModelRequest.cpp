/*
 * Turns a conversation-style request into the one prompt that a single-turn provider can send, or
 * throws an AIProviderError that says why it cannot. Capabilities are checked first, over the
 * whole request, then the response format and tools, then the order of the messages, and last the
 * parts inside them. The later steps rely on the earlier ones: the part loops index the messages
 * by the system count that the order check has confirmed. The request itself is never changed.
 */
#include "AIRuntimeKit/AIModelRequest.h"

#include "AIRuntimeKit/AIProviderError.h"

#include <algorithm>
#include <cstddef>

namespace {

using Role = AIMessage::Role;

bool containsImage(const AIModelRequest& request)
{
    return std::ranges::any_of(request.messages, [](const AIMessage& message) {
        return std::ranges::any_of(message.content, [](const AIContentPart& part) {
            return std::holds_alternative<AIImageContent>(part.value);
        });
    });
}

// Where the messages stand does not matter: an assistant or tool message anywhere, or
// a second user message, asks for history.
bool requestsConversationHistory(const AIModelRequest& request)
{
    // System messages are not counted, and one user message is no history; the count must reach 2.
    std::size_t userMessages = 0;
    for (const auto& message : request.messages) {
        if (message.role == Role::assistant || message.role == Role::tool) {
            return true;
        }
        if (message.role == Role::user) {
            ++userMessages;
        }
    }
    return userMessages > 1;
}

// Throws for the first capability that is lacking, in the order image, structured output, tools,
// history, so a request that lacks several reports just one.
void validateRequestedCapabilities(const AIModelRequest& request, const AIModelDescriptor& descriptor)
{
    const auto capabilities = descriptor.capabilities;
    auto lacking = [&](const char* capability) {
        return AIProviderError::unsupportedCapability(descriptor.displayName, capability);
    };
    if (containsImage(request) && !capabilities.contains(AIModelCapabilities::imageInput)) {
        throw lacking("image input");
    }
    if (std::holds_alternative<AIJSONSchema>(request.responseFormat.value)
        && !capabilities.contains(AIModelCapabilities::structuredOutput)) {
        throw lacking("structured output");
    }
    if (!request.tools.empty() && !capabilities.contains(AIModelCapabilities::toolCalling)) {
        throw lacking("tool calling");
    }
    if (requestsConversationHistory(request) && !capabilities.contains(AIModelCapabilities::conversationHistory)) {
        throw lacking("conversation history");
    }
}

// The separator goes between neighbours only, and empty texts keep their place: "a", "", "b"
// joined with "\n" gives "a\n\nb".
std::string joined(const std::vector<std::string>& texts, const std::string& separator)
{
    std::string result;
    for (std::size_t index = 0; index < texts.size(); ++index) {
        if (index > 0) {
            result += separator;
        }
        result += texts[index];
    }
    return result;
}

} // namespace

ValidatedSingleTurnPrompt AIModelRequest::validatedSingleTurnPrompt(const AIModelDescriptor& descriptor) const
{
    validateRequestedCapabilities(*this, descriptor);

    // Reached only when the model does support structured output, since the capability check has
    // thrown otherwise. The flattened prompt has no field for a schema, so the request is refused
    // instead of losing it; the same holds for tools below.
    if (std::holds_alternative<AIJSONSchema>(responseFormat.value)) {
        throw AIProviderError::invalidRequest("Structured output cannot be flattened into a single-turn text prompt.");
    }
    if (!tools.empty()) {
        throw AIProviderError::invalidRequest("Tool definitions cannot be flattened into a single-turn text prompt.");
    }

    // Counts the system messages at the front. For system, system, user the count is 2, and the
    // size 3 equals 2 + 1, so the order is accepted.
    const auto firstOther =
        std::ranges::find_if(messages, [](const AIMessage& message) { return message.role != Role::system; });
    const auto systemCount = static_cast<std::size_t>(firstOther - messages.begin());
    // The size test must come first: with no messages the count is 0 and 0 != 1 ends the test
    // before back() is called on an empty vector. System messages alone fail here too.
    if (messages.size() != systemCount + 1 || messages.back().role != Role::user) {
        // Only picks the wording. User then assistant is reported as history, while user then
        // system gets the general message below.
        if (requestsConversationHistory(*this)) {
            throw AIProviderError::invalidRequest(
                "Conversation history cannot be flattened into a single-turn prompt.");
        }
        throw AIProviderError::invalidRequest(
            "A single-turn request must contain optional system instructions followed by one user message.");
    }

    std::vector<std::string> systemTexts;
    for (std::size_t index = 0; index < systemCount; ++index) {
        for (const auto& part : messages[index].content) {
            const auto* text = std::get_if<AIContentPart::Text>(&part.value);
            if (!text) {
                throw AIProviderError::invalidRequest("System messages may contain text only.");
            }
            systemTexts.push_back(text->text);
        }
    }

    std::vector<std::string> userTexts;
    std::optional<std::string> imageURL;
    for (const auto& part : messages.back().content) {
        if (const auto* text = std::get_if<AIContentPart::Text>(&part.value)) {
            userTexts.push_back(text->text);
        } else if (const auto* image = std::get_if<AIImageContent>(&part.value)) {
            // A second image is refused, not dropped, because the prompt holds a single URL.
            if (imageURL) {
                throw AIProviderError::invalidRequest("Single-turn providers accept at most one image.");
            }
            imageURL = image->url;
        } else {
            throw AIProviderError::invalidRequest("User messages cannot contain tool calls or tool results.");
        }
    }
    // An empty text part still counts as text, so only a user message with no parts at all fails
    // here.
    if (userTexts.empty() && !imageURL) {
        throw AIProviderError::invalidRequest("The user message must contain text or an image.");
    }

    // Instructions are absent when the system messages held no text part, but present and empty
    // when they held one empty text. An image without text leaves the user input empty.
    return ValidatedSingleTurnPrompt{
        .systemInstructions = systemTexts.empty() ? std::nullopt : std::optional(joined(systemTexts, "\n\n")),
        .userInput = joined(userTexts, "\n"),
        .imageURL = std::move(imageURL),
    };
}
