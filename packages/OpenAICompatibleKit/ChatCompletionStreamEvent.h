#pragma once

#include <string>
#include <variant>

// What one frame of a chat-completions stream says.
struct ChatCompletionStreamEvent {
    // New answer text.
    struct TextDelta {
        std::string text;
        bool operator==(const TextDelta&) const = default;
    };
    // The provider reported an error inside the stream.
    struct Failed {
        std::string message;
        bool operator==(const Failed&) const = default;
    };
    // The "[DONE]" frame: the only successful end of a stream.
    struct Completed {
        bool operator==(const Completed&) const = default;
    };
    // A frame with data that is none of the above: malformed JSON, a chunk without new
    // text, a finish reason other than "error".
    struct Ignored {
        bool operator==(const Ignored&) const = default;
    };

    std::variant<TextDelta, Failed, Completed, Ignored> value;

    bool operator==(const ChatCompletionStreamEvent&) const = default;
};
