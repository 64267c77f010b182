#pragma once

#include <QUrl>

#include <string_view>

// The fixed values of the Notion API.
struct NotionEndpoints {
    NotionEndpoints() = delete;

    // The create-page endpoint, built once on first use.
    static const QUrl& pagesURL();
    // Sent as the API version header of every request.
    static constexpr std::string_view apiVersion = "2026-03-11";
};
