#include "Views/Settings/AIConnectionStatus.h"

#include "Domain/ClaudeModelCatalog.h"
#include "Domain/GeminiModelCatalog.h"
#include "Domain/OpenAIModelCatalog.h"
#include "Domain/OpenRouterModelCatalog.h"
#include "Services/AIConfigurationStore.h"
#include "Services/AppPreferencesStore.h"

#include <algorithm>
#include <variant>

namespace {

std::string identifierOf(const ChatGPTModel& model)
{
    return model.slug;
}

template <typename Catalog>
std::string identifierOf(const ModelOption<Catalog>& option)
{
    return option.id;
}

// The first entry whose identifier equals `identifier` exactly names it.
template <typename Options>
std::string displayNameIn(const Options& options, const std::string& identifier)
{
    const auto match = std::find_if(options.begin(), options.end(),
                                    [&](const auto& option) { return identifierOf(option) == identifier; });
    return match == options.end() ? identifier : match->displayName;
}

} // namespace

bool AIConnectionStatus::isConnected(AIConnectionOption option, const AIConfigurationStore& configuration)
{
    return configuration.hasUsableConnection(option);
}

bool AIConnectionStatus::isConnecting(AIConnectionOption option, const AIConfigurationStore& configuration)
{
    return option == AIConnectionOption::chatGPT
           && std::holds_alternative<ChatGPTConnectionState::Connecting>(configuration.openAIChatGPTConnection().value);
}

std::string AIConnectionStatus::modelDisplayName(AIConnectionOption option, const AppPreferencesStore& preferences,
                                                 const AIConfigurationStore& configuration)
{
    switch (option) {
    case AIConnectionOption::chatGPT:
        return displayNameIn(configuration.chatGPTModels(), preferences.chatGPTModelIdentifier());
    case AIConnectionOption::openAIAPIKey:
        return displayNameIn(OpenAIModelCatalog::options(), preferences.openAIModelIdentifier());
    case AIConnectionOption::openRouter:
        return displayNameIn(OpenRouterModelCatalog::options(), preferences.openRouterModelIdentifier());
    case AIConnectionOption::gemini:
        return displayNameIn(GeminiModelCatalog::options(), preferences.geminiModelIdentifier());
    case AIConnectionOption::claude:
        return displayNameIn(ClaudeModelCatalog::options(), preferences.claudeModelIdentifier());
    }
    return {};
}
