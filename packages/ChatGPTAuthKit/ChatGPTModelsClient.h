#pragma once

#include "ChatGPTAuthKit/ChatGPTModel.h"
#include "Support/CancellationToken.h"

#include <qcoro/qcorotask.h>

#include <string>
#include <vector>

// The account's model catalogue on the ChatGPT backend. Returns the account's visible
// models, one per slug, ordered by priority and then slug; the list may be empty.
// Failures are ChatGPTModelsClientError (an answer outside 2xx, an unreadable answer
// or catalogue), the transport's own error unchanged, or CancellationError.
class ChatGPTModelsClient {
public:
    virtual ~ChatGPTModelsClient() = default;

    virtual QCoro::Task<std::vector<ChatGPTModel>> fetchModels(std::string accessToken, std::string accountId,
                                                               CancellationToken token) = 0;
};
