#pragma once

#include <QUrl>

#include <map>
#include <string>

// Where the OpenRouter connection sends its chat completions, and the headers it adds
// to every request.
struct OpenRouterAPIConfiguration {
    OpenRouterAPIConfiguration() = delete;

    static const QUrl& chatCompletionsURL();
    // Header name to value: names the application to OpenRouter.
    static const std::map<std::string, std::string>& additionalHeaders();
};
