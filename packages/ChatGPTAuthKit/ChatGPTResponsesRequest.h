#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <variant>
#include <vector>

// The body of one Responses request: a single user message, never stored by the
// backend, answered as a stream. Built only through its constructors.
class ChatGPTResponsesRequest {
public:
    struct InputItem {
        struct ContentItem {
            // Written as {"type":"input_text","text":…}.
            struct Text {
                std::string text;
                bool operator==(const Text&) const = default;
            };
            // Written as {"type":"input_image","image_url":…}; the URL passes unchanged.
            struct ImageURL {
                std::string url;
                bool operator==(const ImageURL&) const = default;
            };

            std::variant<Text, ImageURL> value;

            bool operator==(const ContentItem&) const = default;
            nlohmann::ordered_json toJson() const;
        };

        std::string type = "message";
        std::string role = "user";
        std::vector<ContentItem> content;

        bool operator==(const InputItem&) const = default;
        nlohmann::ordered_json toJson() const;
    };

    ChatGPTResponsesRequest(std::string model, std::string instructions, std::string inputText);
    ChatGPTResponsesRequest(std::string model, std::string instructions, std::string inputText,
                            std::string inputImageDataURL);

    const std::string& model() const { return model_; }
    bool store() const { return store_; }
    bool stream() const { return stream_; }
    const std::string& instructions() const { return instructions_; }
    const std::vector<InputItem>& input() const { return input_; }
    const std::vector<std::string>& include() const { return include_; }

    bool operator==(const ChatGPTResponsesRequest&) const = default;
    // Every member, in declaration order.
    nlohmann::ordered_json toJson() const;

private:
    std::string model_;
    bool store_ = false;
    bool stream_ = true;
    std::string instructions_;
    std::vector<InputItem> input_;
    std::vector<std::string> include_{"reasoning.encrypted_content"};
};
