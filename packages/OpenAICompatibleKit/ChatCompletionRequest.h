#pragma once

#include "Support/RawValue.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The body of one streamed chat-completions request: the model, a system message and a
// user message. The endpoint, key and extra headers travel in the connection.
class ChatCompletionRequest {
public:
    class Message {
    public:
        enum class Role { system, user };

        // One part of a message whose content is a list of parts.
        struct ContentPart {
            struct Text {
                std::string text;
                bool operator==(const Text&) const = default;
            };
            // Any URL text, sent unchanged; in practice a "data:" URL carrying the image.
            struct ImageURL {
                std::string url;
                bool operator==(const ImageURL&) const = default;
            };

            std::variant<Text, ImageURL> value;

            bool operator==(const ContentPart&) const = default;
        };

        // Content written as one JSON string.
        Message(Role role, std::string content);
        // Content written as an array of parts, in the given order.
        Message(Role role, std::vector<ContentPart> imageParts);

        Role role() const { return role_; }

        // {"role":…,"content":…}; text content never equals a part list, even one
        // holding a single text part with the same text.
        nlohmann::ordered_json toJson() const;

        bool operator==(const Message&) const = default;

    private:
        Role role_;
        std::variant<std::string, std::vector<ContentPart>> content_;
    };

    // A system message with `systemInstructions`, then a user message with `userInput`,
    // both as text. Empty texts are sent as they are.
    ChatCompletionRequest(std::string model, std::string systemInstructions, std::string userInput);
    // A system message with `systemInstructions` as text, then a user message of two
    // parts: `userPrompt` as text, then `userImageDataURL` as image.
    ChatCompletionRequest(std::string model, std::string systemInstructions, std::string userPrompt,
                          std::string userImageDataURL);

    const std::string& model() const { return model_; }
    const std::vector<Message>& messages() const { return messages_; }
    bool stream() const { return stream_; }

    // {"model":…,"messages":[…],"stream":true} in this order and nothing else; write it
    // with declarationOrderJson.
    nlohmann::ordered_json toJson() const;

    bool operator==(const ChatCompletionRequest&) const = default;

private:
    std::string model_;
    std::vector<Message> messages_;
    bool stream_ = true;
};

template <>
struct EnumCases<ChatCompletionRequest::Message::Role> {
    static constexpr std::array values{ChatCompletionRequest::Message::Role::system,
                                       ChatCompletionRequest::Message::Role::user};
};

constexpr std::string_view rawValue(ChatCompletionRequest::Message::Role role)
{
    switch (role) {
    case ChatCompletionRequest::Message::Role::system: return "system";
    case ChatCompletionRequest::Message::Role::user: return "user";
    }
    return {};
}
