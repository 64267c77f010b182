#include "ChatGPTAuthKit/ChatGPTResponsesRequest.h"

#include <nlohmann/json.hpp>

ChatGPTResponsesRequest::ChatGPTResponsesRequest(std::string model, std::string instructions, std::string inputText)
    : model_(std::move(model)),
      instructions_(std::move(instructions)), input_{InputItem{
                                                  .content = {{InputItem::ContentItem::Text{std::move(inputText)}}}}}
{
}

ChatGPTResponsesRequest::ChatGPTResponsesRequest(std::string model, std::string instructions, std::string inputText,
                                                 std::string inputImageDataURL)
    : model_(std::move(model)), instructions_(std::move(instructions)),
      input_{InputItem{.content = {{InputItem::ContentItem::Text{std::move(inputText)}},
                                   {InputItem::ContentItem::ImageURL{std::move(inputImageDataURL)}}}}}
{
}

nlohmann::ordered_json ChatGPTResponsesRequest::InputItem::ContentItem::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    if (const auto* text = std::get_if<Text>(&value)) {
        json["type"] = "input_text";
        json["text"] = text->text;
    } else {
        json["type"] = "input_image";
        json["image_url"] = std::get<ImageURL>(value).url;
    }
    return json;
}

nlohmann::ordered_json ChatGPTResponsesRequest::InputItem::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["type"] = type;
    json["role"] = role;
    json["content"] = nlohmann::ordered_json::array();
    for (const auto& item : content) {
        json["content"].push_back(item.toJson());
    }
    return json;
}

nlohmann::ordered_json ChatGPTResponsesRequest::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["model"] = model_;
    json["store"] = store_;
    json["stream"] = stream_;
    json["instructions"] = instructions_;
    json["input"] = nlohmann::ordered_json::array();
    for (const auto& item : input_) {
        json["input"].push_back(item.toJson());
    }
    json["include"] = include_;
    return json;
}
