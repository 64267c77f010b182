#include "NotionAPIKit/HTTPNotionClient.h"

#include "NotionAPIKit/NotionClientError.h"
#include "NotionAPIKit/NotionEndpoints.h"
#include "Support/HTTPBodyReading.h"
#include "Support/JsonDecodingError.h"
#include "Support/JsonFields.h"
#include "Support/JsonStyle.h"
#include "Support/UnicodeText.h"

#include <nlohmann/json.hpp>

HTTPNotionClient::HTTPNotionClient(HTTPTransport& transport) : transport_(transport) {}

QCoro::Task<std::string> HTTPNotionClient::createPage(NotionPageRequest request, std::string apiKey,
                                                      CancellationToken token)
{
    token.throwIfCancelled();
    HTTPRequest httpRequest;
    httpRequest.url = NotionEndpoints::pagesURL().toString(QUrl::FullyEncoded).toStdString();
    httpRequest.method = "POST";
    httpRequest.inactivityTimeout = inactivityTimeout;
    httpRequest.redirectPolicy = HTTPRedirectPolicy::followNone();
    httpRequest.setHeader("Authorization", "Bearer " + apiKey);
    httpRequest.setHeader("Notion-Version", std::string(NotionEndpoints::apiVersion));
    httpRequest.setHeader("Content-Type", "application/json");
    httpRequest.body = declarationOrderJson(request.toJson());

    HTTPResponse response = co_await transport_.send(std::move(httpRequest), token);
    if (response.statusCode < 100) {
        response.body.cancel();
        throw NotionClientError::invalidResponse();
    }
    std::string body = co_await readBodyPrefix(response.body, replyLimit);
    token.throwIfCancelled();
    if (response.statusCode < 200 || response.statusCode > 299) {
        if (!isValidUtf8(body)) {
            body.clear();
        }
        throw NotionClientError::server(response.statusCode, std::move(body));
    }
    try {
        const nlohmann::json reply = parseJson(body);
        co_return requiredJsonString(requireJsonObject(reply, "the created page"), "id");
    } catch (const JsonDecodingError&) {
        throw NotionClientError::invalidResponse();
    }
}
