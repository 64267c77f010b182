#pragma once

#include "ChatGPTAuthKit/ChatGPTModelsClient.h"
#include "ChatGPTAuthKit/ChatGPTOAuthEndpoints.h"
#include "Support/HTTPTransport.h"

#include <QUrl>

#include <chrono>
#include <cstddef>

// The model-catalogue client over the process's HTTP transport. Holds nothing but the
// transport, the inactivity limit and the endpoint; calls are independent and may
// overlap. The transport must outlive every call.
class HTTPChatGPTModelsClient final : public ChatGPTModelsClient {
public:
    static constexpr std::chrono::milliseconds defaultInactivityTimeout{10'000};
    // The longest part of a refused answer's body that is read and kept.
    static constexpr std::size_t errorBodyLimit = 65'536;

    // `modelsURL`: the catalogue endpoint; its query is replaced by the client version.
    explicit HTTPChatGPTModelsClient(HTTPTransport& transport,
                                     std::chrono::milliseconds inactivityTimeout = defaultInactivityTimeout,
                                     QUrl modelsURL = ChatGPTOAuthEndpoints::modelsURL());

    QCoro::Task<std::vector<ChatGPTModel>> fetchModels(std::string accessToken, std::string accountId,
                                                       CancellationToken token) override;

private:
    HTTPTransport& transport_;
    std::chrono::milliseconds inactivityTimeout_;
    QUrl modelsURL_;
};
