#include "ChatGPTAuthKit/HTTPChatGPTModelsClient.h"

#include "ChatGPTAuthKit/ChatGPTCodexRequestHeaders.h"
#include "ChatGPTAuthKit/ChatGPTModelCatalogue.h"
#include "ChatGPTAuthKit/ChatGPTModelsClientError.h"
#include "Support/HTTPBodyReading.h"
#include "Support/UnicodeText.h"

#include <QUrlQuery>

HTTPChatGPTModelsClient::HTTPChatGPTModelsClient(HTTPTransport& transport, std::chrono::milliseconds inactivityTimeout,
                                                 QUrl modelsURL)
    : transport_(transport), inactivityTimeout_(inactivityTimeout), modelsURL_(std::move(modelsURL))
{
}

QCoro::Task<std::vector<ChatGPTModel>>
HTTPChatGPTModelsClient::fetchModels(std::string accessToken, std::string accountId, CancellationToken token)
{
    token.throwIfCancelled();
    // Checked before the query is set too: QUrl's setters forget earlier parse errors.
    if (!modelsURL_.isValid() || modelsURL_.isRelative()) {
        throw ChatGPTModelsClientError::invalidResponse();
    }
    QUrl url = modelsURL_;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("client_version"), QStringLiteral("1.0.0"));
    url.setQuery(query);
    if (!url.isValid()) {
        throw ChatGPTModelsClientError::invalidResponse();
    }

    HTTPRequest request;
    request.url = url.toString(QUrl::FullyEncoded).toStdString();
    request.method = "GET";
    request.inactivityTimeout = inactivityTimeout_;
    request.setHeader("Accept", "application/json");
    ChatGPTCodexRequestHeaders::apply(request, accessToken, accountId);

    HTTPResponse response = co_await transport_.send(std::move(request), token);
    if (response.statusCode < 100) {
        response.body.cancel();
        throw ChatGPTModelsClientError::invalidResponse();
    }
    if (response.statusCode < 200 || response.statusCode > 299) {
        const std::string refused = co_await readBodyPrefix(response.body, errorBodyLimit);
        token.throwIfCancelled();
        throw ChatGPTModelsClientError::server(response.statusCode, replacingInvalidUtf8(refused));
    }
    std::string body;
    while (auto chunk = co_await response.body.next()) {
        body += *chunk;
    }
    token.throwIfCancelled();
    co_return ChatGPTModelCatalogue::decode(body);
}
