#include "ClaudeModel/ClaudeMessageRequest.h"

#include <nlohmann/json.hpp>

ClaudeMessageRequest::ClaudeMessageRequest(std::string model, std::string system, std::string userInput, int maxTokens)
    : model_(std::move(model)), system_(std::move(system)), messages_{Message{"user", std::move(userInput)}},
      maxTokens_(maxTokens)
{
}

nlohmann::ordered_json ClaudeMessageRequest::toJson() const
{
    auto messages = nlohmann::ordered_json::array();
    for (const auto& message : messages_) {
        nlohmann::ordered_json object;
        object["role"] = message.role;
        object["content"] = message.content;
        messages.push_back(std::move(object));
    }
    nlohmann::ordered_json object;
    object["model"] = model_;
    object["system"] = system_;
    object["messages"] = std::move(messages);
    object["max_tokens"] = maxTokens_;
    object["stream"] = stream_;
    return object;
}
