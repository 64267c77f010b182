#include "OpenAICompatibleKit/ChatCompletionRequest.h"

#include <nlohmann/json.hpp>

namespace {

using ContentPart = ChatCompletionRequest::Message::ContentPart;

nlohmann::ordered_json partJson(const ContentPart& part)
{
    nlohmann::ordered_json object;
    if (const auto* text = std::get_if<ContentPart::Text>(&part.value)) {
        object["type"] = "text";
        object["text"] = text->text;
    } else {
        nlohmann::ordered_json url;
        url["url"] = std::get<ContentPart::ImageURL>(part.value).url;
        object["type"] = "image_url";
        object["image_url"] = std::move(url);
    }
    return object;
}

} // namespace

nlohmann::ordered_json ChatCompletionRequest::Message::toJson() const
{
    nlohmann::ordered_json object;
    object["role"] = rawValue(role_);
    if (const auto* text = std::get_if<std::string>(&content_)) {
        object["content"] = *text;
    } else {
        auto parts = nlohmann::ordered_json::array();
        for (const auto& part : std::get<std::vector<ContentPart>>(content_)) {
            parts.push_back(partJson(part));
        }
        object["content"] = std::move(parts);
    }
    return object;
}

nlohmann::ordered_json ChatCompletionRequest::toJson() const
{
    auto messages = nlohmann::ordered_json::array();
    for (const auto& message : messages_) {
        messages.push_back(message.toJson());
    }
    nlohmann::ordered_json object;
    object["model"] = model_;
    object["messages"] = std::move(messages);
    object["stream"] = stream_;
    return object;
}
