#include "AI/OpenAICompatibleRouteResolver.h"

#include "AI/OrvaneConfigurationProviding.h"
#include "AIRuntimeKit/AIProviderError.h"
#include "Domain/DefaultModelIdentifier.h"
#include "Domain/OpenAIAPIConfiguration.h"
#include "Domain/OpenAIModelCatalog.h"
#include "Domain/OpenRouterAPIConfiguration.h"

#include <algorithm>

namespace {

std::string endpoint(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded).toStdString();
}

bool isInOpenAICatalog(const std::string& identifier)
{
    const auto& options = OpenAIModelCatalog::options();
    return std::ranges::any_of(options, [&](const auto& option) { return option.id == identifier; });
}

} // namespace

QCoro::Task<OpenAICompatibleRoute> OpenAICompatibleRouteResolver::resolve(AIProvider provider,
                                                                          std::optional<AIAuthMethod> method,
                                                                          std::optional<std::string> modelIdentifier,
                                                                          OrvaneModelPurpose purpose) const
{
    switch (provider) {
    case AIProvider::openRouter: {
        const std::string model = purpose == OrvaneModelPurpose::imagePreparation || !modelIdentifier
                                      ? std::string(defaultModelIdentifier(AIConnectionOption::openRouter))
                                      : *modelIdentifier;
        const auto& headers = OpenRouterAPIConfiguration::additionalHeaders();
        auto apiKey = co_await aiConfiguration_->savedToken(AIProvider::openRouter);
        co_return OpenAICompatibleRoute{
            .modelIdentifier = model,
            .connection = {.endpointURL = endpoint(OpenRouterAPIConfiguration::chatCompletionsURL()),
                           .apiKey = std::move(apiKey),
                           .additionalHeaders = {headers.begin(), headers.end()}},
        };
    }
    case AIProvider::openAI: {
        if (method != AIAuthMethod::apiKey) {
            throw AIProviderError::unsupportedProvider();
        }
        auto apiKey = co_await aiConfiguration_->savedToken(AIProvider::openAI);
        const std::string model = modelIdentifier && isInOpenAICatalog(*modelIdentifier)
                                      ? *modelIdentifier
                                      : std::string(defaultModelIdentifier(AIConnectionOption::openAIAPIKey));
        co_return OpenAICompatibleRoute{
            .modelIdentifier = model,
            .connection = {.endpointURL = endpoint(OpenAIAPIConfiguration::chatCompletionsURL()),
                           .apiKey = std::move(apiKey),
                           .additionalHeaders = {}},
        };
    }
    case AIProvider::gemini:
    case AIProvider::claude: break;
    }
    throw AIProviderError::unsupportedProvider();
}
