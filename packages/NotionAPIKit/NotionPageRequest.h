#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

// The body of a create-page request: a child page under a parent page, with a title
// and a Markdown body. Every member is written, in the order declared here.
struct NotionPageRequest {
    struct Parent {
        std::string pageID;
        bool operator==(const Parent&) const = default;
    };
    struct Properties {
        struct Title {
            struct RichText {
                struct Text {
                    std::string content;
                    bool operator==(const Text&) const = default;
                };
                std::string type;
                Text text;
                bool operator==(const RichText&) const = default;
            };
            std::vector<RichText> title;
            bool operator==(const Title&) const = default;
        };
        Title title;
        bool operator==(const Properties&) const = default;
    };

    // The parent page ID is kept as given (neither checked nor normalised); the title
    // becomes one "text" element; nothing is shortened.
    NotionPageRequest(std::string parentPageID, std::string title, std::string markdown);

    Parent parent;
    Properties properties;
    std::string markdown;

    // {"parent":{"page_id":…},"properties":{"title":{"title":[{"type":…,"text":{"content":…}}]}},
    // "markdown":…}; write it with declarationOrderJson.
    nlohmann::ordered_json toJson() const;

    bool operator==(const NotionPageRequest&) const = default;
};
