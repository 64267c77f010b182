/*
 * Wires the configuration store and the model factory to test doubles, so that a test can plant a
 * key, have the factory build a model and then read from a recording client which connection or
 * key the request carried. The Responses client is the exception: a request that reaches it fails
 * the test.
 */
#pragma once

// The AI connections of the application over in-memory parts: a configuration store
// over an in-memory keyring, clients that record what reaches them and answer with an
// empty stream, and a model factory over all of them.

#include "AI/OrvaneModelFactory.h"
#include "UnusedTokenClient.h"
#include "UnusedModelsClient.h"
#include "UnusedBrowser.h"
#include "ChatGPTAuthKit/ChatGPTModelsClient.h"
#include "ChatGPTAuthKit/ChatGPTResponsesClient.h"
#include "ChatGPTAuthKit/ChatGPTTokenClient.h"
#include "ClaudeModel/ClaudeClient.h"
#include "GeminiModel/GeminiClient.h"
#include "OpenAICompatibleKit/OpenAICompatibleClient.h"
#include "Services/AIConfigurationStore.h"
#include "Ports/BrowserOpening.h"
#include "fake/InMemoryKeychain.h"
#include "fake/ManualClock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// ADD_FAILURE marks the test as failed but does not stop it, so an empty stream still has to be
// returned.
class UnusedResponsesClient final : public ChatGPTResponsesClient {
public:
    AsyncStream<ChatGPTResponsesEvent> streamResponse(ChatGPTResponsesRequest, std::string, std::string,
                                                      const CancellationToken&) override
    {
        ADD_FAILURE() << "unexpected Responses request";
        return {};
    }
};

// Each records the connection or key of the last request and ends its stream at once.
class RecordingChatCompletionsClient final : public OpenAICompatibleClient {
public:
    // Empty until a request arrives, which lets a test tell "never asked" from "asked with empty
    // values". A later request replaces the earlier one.
    std::optional<OpenAICompatibleConnection> connection;

    AsyncStream<ChatCompletionStreamEvent> streamChatCompletion(ChatCompletionRequest, OpenAICompatibleConnection used,
                                                                const CancellationToken&) override
    {
        connection = std::move(used);
        return {};
    }
};

class RecordingClaudeClient final : public ClaudeClient {
public:
    // Optional for the same reason: no request and a request with an empty key stay distinct.
    std::optional<std::string> apiKey;

    AsyncStream<AIModelEvent> stream(ClaudeMessageRequest, std::string key, const CancellationToken&) override
    {
        apiKey = std::move(key);
        return {};
    }
};

class RecordingGeminiClient final : public GeminiClient {
public:
    std::optional<std::string> apiKey;

    AsyncStream<AIModelEvent> stream(GeminiGenerationRequest, std::string key, const CancellationToken&) override
    {
        apiKey = std::move(key);
        return {};
    }
};

// Members are built in the order they are declared. The store takes the five doubles above it, and
// the factory takes the store and the clients, so moving either one up would hand it objects that
// do not exist yet.
struct AIConnectionFixture {
    InMemoryKeychain keychain;
    UnusedTokenClient tokenClient;
    UnusedModelsClient modelsClient;
    UnusedBrowser browser;
    ManualClock clock;
    AIConfigurationStore configuration{keychain, tokenClient, modelsClient, browser, clock};
    RecordingChatCompletionsClient chatCompletionsClient;
    UnusedResponsesClient responsesClient;
    RecordingClaudeClient claudeClient;
    RecordingGeminiClient geminiClient;
    // Calls a method of `configuration` while the fixture is being built, so the store must be
    // complete by then.
    OrvaneModelFactory factory{configuration,
                               configuration.chatGPTCredentialProvider(),
                               chatCompletionsClient,
                               responsesClient,
                               claudeClient,
                               geminiClient,
                               clock};
};

// Metadata for a connection as a request would carry it. Pass nullopt to leave the method or the
// model out. The prompt version is 5 whatever the preferences hold.
inline OrvaneGenerationMetadata connectionMetadata(std::string provider, std::optional<std::string> method,
                                                   std::optional<std::string> model,
                                                   OrvanePromptPreferences preferences = {})
{
    return OrvaneGenerationMetadata{.providerIdentifier = std::move(provider),
                                    .authMethodIdentifier = std::move(method),
                                    .modelIdentifier = std::move(model),
                                    .promptVersion = 5,
                                    .promptPreferences = std::move(preferences)};
}

// The error of type `Error` that `action` throws, or none when it throws nothing.
template <typename Error, typename Action>
std::optional<Error> errorOf(Action&& action)
{
    // An error derived from `Error` is caught too and copied as a plain `Error`. Exceptions of
    // unrelated types pass through to the test, where GoogleTest reports them as a failure.
    try {
        action();
    } catch (const Error& error) {
        // Returned by copy, so it can be inspected after the handler has ended.
        return error;
    }
    return std::nullopt;
}
