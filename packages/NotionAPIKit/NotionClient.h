#pragma once

#include "NotionAPIKit/NotionPageRequest.h"
#include "Support/CancellationToken.h"

#include <qcoro/qcorotask.h>

#include <string>

// Creates Notion pages with a person's integration key. Returns the new page's ID
// exactly as the server sent it. Failures are NotionClientError (an answer outside
// 2xx, an answer that is not HTTP or has no string "id"), JsonEncodingError for a
// request whose text is not UTF-8 (nothing is sent), the transport's own errors
// unchanged, or CancellationError. Keeps nothing between calls and never retries.
class NotionClient {
public:
    virtual ~NotionClient() = default;

    virtual QCoro::Task<std::string> createPage(NotionPageRequest request, std::string apiKey,
                                                CancellationToken token) = 0;
};
