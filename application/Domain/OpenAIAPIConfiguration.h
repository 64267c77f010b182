#pragma once

#include <QUrl>

// Where the OpenAI API-key connection sends its chat completions. It sends no
// additional headers.
struct OpenAIAPIConfiguration {
    OpenAIAPIConfiguration() = delete;

    static const QUrl& chatCompletionsURL();
};
