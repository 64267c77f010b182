#include "AI/OrvaneModelFactory.h"

#include "AI/OrvaneConfigurationProviding.h"
#include "AIRuntimeKit/AIProviderError.h"
#include "ChatGPTSubscriptionModel/ChatGPTSubscriptionAIModel.h"
#include "ClaudeModel/ClaudeAIModel.h"
#include "Domain/AIAuthMethod.h"
#include "Domain/AIProvider.h"
#include "Domain/ClaudeModelCatalog.h"
#include "Domain/DefaultModelIdentifier.h"
#include "Domain/GeminiModelCatalog.h"
#include "GeminiModel/GeminiAIModel.h"
#include "OpenAICompatibleModel/OpenAICompatibleAIModel.h"

#include <algorithm>

namespace {

const AIModelCapabilities textOnly{AIModelCapabilities::textStreaming};
const AIModelCapabilities textAndImages{AIModelCapabilities::textStreaming, AIModelCapabilities::imageInput};

// The stored identifier when the catalogue lists it exactly, else the default.
template <typename Options>
std::string catalogModel(const Options& options, const std::optional<std::string>& stored, std::string_view fallback)
{
    if (stored && std::ranges::any_of(options, [&](const auto& option) { return option.id == *stored; })) {
        return *stored;
    }
    return std::string(fallback);
}

} // namespace

OrvaneModelFactory::OrvaneModelFactory(const OrvaneConfigurationProviding& aiConfiguration,
                                       ChatGPTCredentialProviding& chatGPTAccount,
                                       OpenAICompatibleClient& openAICompatibleClient,
                                       ChatGPTResponsesClient& chatGPTResponsesClient, ClaudeClient& claudeClient,
                                       GeminiClient& geminiClient, Clock& clock)
    : aiConfiguration_(&aiConfiguration), chatGPTAccount_(&chatGPTAccount),
      openAICompatibleClient_(&openAICompatibleClient), chatGPTResponsesClient_(&chatGPTResponsesClient),
      claudeClient_(&claudeClient), geminiClient_(&geminiClient), clock_(&clock), routeResolver_(aiConfiguration)
{
}

QCoro::Task<std::shared_ptr<AIModel>> OrvaneModelFactory::makeModel(OrvaneGenerationMetadata generationMetadata,
                                                                    OrvaneModelPurpose purpose) const
{
    const auto provider = fromRawValue<AIProvider>(generationMetadata.providerIdentifier);
    if (!provider) {
        throw AIProviderError::unsupportedProvider();
    }
    const auto method = generationMetadata.authMethodIdentifier
                            ? fromRawValue<AIAuthMethod>(*generationMetadata.authMethodIdentifier)
                            : std::nullopt;
    const auto& modelIdentifier = generationMetadata.modelIdentifier;

    switch (*provider) {
    case AIProvider::gemini: {
        const std::string name(displayName(AIProvider::gemini));
        if (purpose == OrvaneModelPurpose::imagePreparation) {
            throw AIProviderError::unsupportedCapability(name, "image input");
        }
        auto model = catalogModel(GeminiModelCatalog::options(), modelIdentifier,
                                  defaultModelIdentifier(AIConnectionOption::gemini));
        auto apiKey = co_await aiConfiguration_->savedToken(AIProvider::gemini);
        co_return std::make_shared<GeminiAIModel>(AIModelDescriptor{name, "gemini", std::move(model), textOnly},
                                                  std::move(apiKey), *geminiClient_);
    }
    case AIProvider::claude: {
        const std::string name(displayName(AIProvider::claude));
        if (purpose == OrvaneModelPurpose::imagePreparation) {
            throw AIProviderError::unsupportedCapability(name, "image input");
        }
        auto model = catalogModel(ClaudeModelCatalog::options(), modelIdentifier,
                                  defaultModelIdentifier(AIConnectionOption::claude));
        auto apiKey = co_await aiConfiguration_->savedToken(AIProvider::claude);
        co_return std::make_shared<ClaudeAIModel>(AIModelDescriptor{name, "claude", std::move(model), textOnly},
                                                  std::move(apiKey), *claudeClient_);
    }
    case AIProvider::openAI:
        if (method == AIAuthMethod::chatGPTOAuth) {
            co_return makeChatGPTModel(modelIdentifier);
        }
        [[fallthrough]];
    case AIProvider::openRouter: {
        auto route = co_await routeResolver_.resolve(*provider, method, modelIdentifier, purpose);
        AIModelDescriptor descriptor{std::string(displayName(*provider)), std::string(rawValue(*provider)),
                                     std::move(route.modelIdentifier), textAndImages};
        co_return std::make_shared<OpenAICompatibleAIModel>(std::move(descriptor), std::move(route.connection),
                                                            *openAICompatibleClient_);
    }
    }
    throw AIProviderError::unsupportedProvider();
}

std::shared_ptr<AIModel> OrvaneModelFactory::makeChatGPTModel(const std::optional<std::string>& modelIdentifier) const
{
    // Any identifier the account's picker stored is sent, an empty one included: the
    // account's own model list is the catalogue here.
    const auto defaultModel = defaultModelIdentifier(AIConnectionOption::chatGPT);
    AIModelDescriptor descriptor{"ChatGPT", "openAI", modelIdentifier.value_or(std::string(defaultModel)),
                                 textAndImages};
    return std::make_shared<ChatGPTSubscriptionAIModel>(std::move(descriptor), *chatGPTAccount_,
                                                        *chatGPTResponsesClient_, *clock_);
}
