#pragma once

#include "NotionAPIKit/NotionClient.h"
#include "Support/HTTPTransport.h"

#include <chrono>
#include <cstddef>

// The page client over the process's HTTP transport. Holds nothing but the transport;
// calls are independent and may overlap. The transport must outlive every call. No
// redirect is followed: the key goes to the Notion API host alone, and a 3xx is a
// refused answer.
class HTTPNotionClient final : public NotionClient {
public:
    static constexpr std::chrono::milliseconds inactivityTimeout{60'000};
    // The longest part of either answer's body that is read (1 MiB); a longer success
    // answer is unreadable.
    static constexpr std::size_t replyLimit = 1'048'576;

    explicit HTTPNotionClient(HTTPTransport& transport);

    QCoro::Task<std::string> createPage(NotionPageRequest request, std::string apiKey,
                                        CancellationToken token) override;

private:
    HTTPTransport& transport_;
};
