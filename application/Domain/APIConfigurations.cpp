// The endpoints of the two chat-completions connections.
#include "Domain/OpenAIAPIConfiguration.h"
#include "Domain/OpenRouterAPIConfiguration.h"

const QUrl& OpenAIAPIConfiguration::chatCompletionsURL()
{
    static const QUrl url(QStringLiteral("https://api.openai.com/v1/chat/completions"), QUrl::StrictMode);
    return url;
}

const QUrl& OpenRouterAPIConfiguration::chatCompletionsURL()
{
    static const QUrl url(QStringLiteral("https://openrouter.ai/api/v1/chat/completions"), QUrl::StrictMode);
    return url;
}

const std::map<std::string, std::string>& OpenRouterAPIConfiguration::additionalHeaders()
{
    static const std::map<std::string, std::string> headers{{"X-OpenRouter-Title", "Orvane"}};
    return headers;
}
