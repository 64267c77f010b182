#pragma once

#include "AI/OpenAICompatibleRouteResolver.h"
#include "AI/OrvaneModelPurpose.h"
#include "AIRuntimeKit/AIModel.h"
#include "OrvaneCore/OrvaneGenerationMetadata.h"

#include <memory>

class ChatGPTCredentialProviding;
class ChatGPTResponsesClient;
class ClaudeClient;
class Clock;
class GeminiClient;
class OpenAICompatibleClient;
class OrvaneConfigurationProviding;

// Builds a fresh provider model for the metadata of one request: the connection it
// names (OpenRouter, OpenAI with an API key, the ChatGPT account, Google Gemini,
// Claude), the model identifier to send, the endpoint, key and headers, and whether
// the connection can serve the purpose. Reads the keyring but makes no network request.
// Copies share everything they refer to. Main thread only.
class OrvaneModelFactory {
public:
    // Everything given must outlive the factory, its copies and the models it builds.
    // `aiConfiguration` gives the API keys; `chatGPTAccount` the ChatGPT sign-in, asked
    // only when a ChatGPT model streams; `clock` is the ChatGPT model's.
    OrvaneModelFactory(const OrvaneConfigurationProviding& aiConfiguration, ChatGPTCredentialProviding& chatGPTAccount,
                       OpenAICompatibleClient& openAICompatibleClient, ChatGPTResponsesClient& chatGPTResponsesClient,
                       ClaudeClient& claudeClient, GeminiClient& geminiClient, Clock& clock);

    // Throws AIProviderError: `unsupportedProvider` for an unknown provider, or OpenAI
    // without a known method; `unsupportedCapability` ("image input") for an image with
    // Google Gemini or Claude, before any key is read; `authenticationRequired` for a
    // missing key. A failing keyring read throws its own error. A ChatGPT model is built
    // without looking at the sign-in.
    // The factory must outlive the task (a copy of it held by the caller will do).
    QCoro::Task<std::shared_ptr<AIModel>> makeModel(OrvaneGenerationMetadata generationMetadata,
                                                    OrvaneModelPurpose purpose) const;

private:
    std::shared_ptr<AIModel> makeChatGPTModel(const std::optional<std::string>& modelIdentifier) const;

    const OrvaneConfigurationProviding* aiConfiguration_;
    ChatGPTCredentialProviding* chatGPTAccount_;
    OpenAICompatibleClient* openAICompatibleClient_;
    ChatGPTResponsesClient* chatGPTResponsesClient_;
    ClaudeClient* claudeClient_;
    GeminiClient* geminiClient_;
    Clock* clock_;
    OpenAICompatibleRouteResolver routeResolver_;
};
