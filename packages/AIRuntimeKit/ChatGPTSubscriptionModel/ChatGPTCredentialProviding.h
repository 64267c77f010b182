#pragma once

#include "ChatGPTSubscriptionModel/ChatGPTCredential.h"

#include <qcoro/qcorotask.h>

// Where the ChatGPT model gets the account's access credential. With `forceRefresh`
// false a cached credential may come back; with true it must be freshly renewed.
// Failures are the provider's own errors, or CancellationError.
class ChatGPTCredentialProviding {
public:
    virtual ~ChatGPTCredentialProviding() = default;
    virtual QCoro::Task<ChatGPTCredential> credential(bool forceRefresh) = 0;
};
