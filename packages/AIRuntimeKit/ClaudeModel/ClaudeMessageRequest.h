#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

// The body of one streamed Messages request: the model, the system text and a single
// user message whose content is plain text.
class ClaudeMessageRequest {
public:
    struct Message {
        std::string role;
        std::string content;
        bool operator==(const Message&) const = default;
    };

    // One "user" message holding `userInput`; `stream` is always true. An empty
    // `system` is sent as the empty string.
    ClaudeMessageRequest(std::string model, std::string system, std::string userInput, int maxTokens);

    const std::string& model() const { return model_; }
    const std::string& system() const { return system_; }
    const std::vector<Message>& messages() const { return messages_; }
    int maxTokens() const { return maxTokens_; }
    bool stream() const { return stream_; }

    // {"model":…,"system":…,"messages":[{"role":…,"content":…}],"max_tokens":…,"stream":true}
    // in this order and nothing else; write it with declarationOrderJson.
    nlohmann::ordered_json toJson() const;

    bool operator==(const ClaudeMessageRequest&) const = default;

private:
    std::string model_;
    std::string system_;
    std::vector<Message> messages_;
    int maxTokens_;
    bool stream_ = true;
};
