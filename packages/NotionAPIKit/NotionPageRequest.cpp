#include "NotionAPIKit/NotionPageRequest.h"

#include <nlohmann/json.hpp>

#include <utility>

NotionPageRequest::NotionPageRequest(std::string parentPageID, std::string title, std::string markdown)
    : parent{std::move(parentPageID)}, properties{Properties::Title{
                                           {Properties::Title::RichText{"text", {std::move(title)}}}}},
      markdown(std::move(markdown))
{
}

nlohmann::ordered_json NotionPageRequest::toJson() const
{
    auto titleElements = nlohmann::ordered_json::array();
    for (const auto& element : properties.title.title) {
        titleElements.push_back({{"type", element.type}, {"text", {{"content", element.text.content}}}});
    }
    return {
        {"parent", {{"page_id", parent.pageID}}},
        {"properties", {{"title", {{"title", std::move(titleElements)}}}}},
        {"markdown", markdown},
    };
}
