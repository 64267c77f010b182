#pragma once

#include "AIRuntimeKit/AIModel.h"
#include "AIRuntimeKit/ValidatedSingleTurnPrompt.h"
#include "ChatGPTAuthKit/ChatGPTResponsesClient.h"
#include "ChatGPTSubscriptionModel/ChatGPTCredentialProviding.h"
#include "Support/Clock.h"

#include <exception>

// The model of the ChatGPT account connection. Each stream validates the request as a
// single turn, asks for the account's credential and streams one Responses answer. It
// recovers on its own from a refused token (one forced credential refresh after a 401)
// and from a short rate limit (one retry, after waiting at most two seconds on the
// clock), never once text has reached the consumer, and makes at most three attempts.
// Every other failure becomes an AIProviderError naming the descriptor's display name,
// the credential provider's own error, or a CancellationError.
class ChatGPTSubscriptionAIModel final : public AIModel {
public:
    // The longest rate-limit hint that is waited out before the one retry, in seconds.
    static constexpr double longestRateLimitWait = 2.0;

    // The credential provider, the client and the clock are shared and must outlive
    // every stream of this model.
    ChatGPTSubscriptionAIModel(AIModelDescriptor descriptor, ChatGPTCredentialProviding& credentialProvider,
                               ChatGPTResponsesClient& client, Clock& clock);

    AIModelDescriptor descriptor() const override { return descriptor_; }
    AsyncStream<AIModelEvent> stream(AIModelRequest request, const CancellationToken& parent) override;

    // The one Responses request for a validated prompt, sent unchanged in every attempt.
    static ChatGPTResponsesRequest makeProviderRequest(const AIModelDescriptor& descriptor,
                                                       const ValidatedSingleTurnPrompt& prompt);

    // The error that ends the stream, for any error an attempt raised.
    static std::exception_ptr mappedTransportError(std::exception_ptr error, const std::string& provider);

    // Whether a rate-limit refusal says the account's usage limit is reached, which no
    // retry can mend.
    static bool isUsageLimitReached(std::exception_ptr error);

private:
    AIModelDescriptor descriptor_;
    ChatGPTCredentialProviding& credentialProvider_;
    ChatGPTResponsesClient& client_;
    Clock& clock_;
};
