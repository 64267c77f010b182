#pragma once

#include "ChatGPTSubscriptionModel/ChatGPTCredentialProviding.h"

class AIConfigurationStore;

// Hands the ChatGPT model the account's access credential from the AI configuration,
// renewing it when asked to; the store's errors pass through unchanged. Main thread only.
class OrvaneChatGPTCredentialProvider final : public ChatGPTCredentialProviding {
public:
    // The store must outlive the provider.
    explicit OrvaneChatGPTCredentialProvider(AIConfigurationStore& aiConfiguration) : aiConfiguration_(aiConfiguration)
    {
    }

    QCoro::Task<ChatGPTCredential> credential(bool forceRefresh) override;

private:
    AIConfigurationStore& aiConfiguration_;
};
