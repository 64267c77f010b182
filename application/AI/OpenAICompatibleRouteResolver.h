#pragma once

#include "AI/OpenAICompatibleRoute.h"
#include "AI/OrvaneModelPurpose.h"
#include "Domain/AIAuthMethod.h"
#include "Domain/AIProvider.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <string>

class OrvaneConfigurationProviding;

// Where the two chat-completions connections send a request, and with which model and
// key. Main thread only (it reads the keyring).
class OpenAICompatibleRouteResolver {
public:
    // The configuration must outlive the resolver and its copies.
    explicit OpenAICompatibleRouteResolver(const OrvaneConfigurationProviding& aiConfiguration)
        : aiConfiguration_(&aiConfiguration)
    {
    }

    // OpenRouter sends the stored model as it is (its default when there is none, and
    // always for image preparation). OpenAI needs the API-key method, else
    // AIProviderError::unsupportedProvider before any key is read, and sends a model of
    // its catalogue, else its default. Gemini and Claude are no chat-completions
    // connections: AIProviderError::unsupportedProvider. The key's errors pass through.
    // The resolver must outlive the task.
    QCoro::Task<OpenAICompatibleRoute> resolve(AIProvider provider, std::optional<AIAuthMethod> method,
                                               std::optional<std::string> modelIdentifier,
                                               OrvaneModelPurpose purpose) const;

private:
    const OrvaneConfigurationProviding* aiConfiguration_;
};
