#include "ChatGPTAuthKit/HTTPChatGPTTokenClient.h"

#include "ChatGPTAuthKit/ChatGPTCodexRequestHeaders.h"
#include "ChatGPTAuthKit/ChatGPTOAuthEndpoints.h"
#include "ChatGPTAuthKit/ChatGPTTokenClientError.h"
#include "ChatGPTAuthKit/FormURLEncoding.h"
#include "Support/HTTPBodyReading.h"
#include "Support/JsonDecodingError.h"
#include "Support/JsonFields.h"
#include "Support/UnicodeText.h"

#include <nlohmann/json.hpp>

namespace {

const std::string clientID(ChatGPTOAuthEndpoints::clientID);

// The grant's answer, or invalidResponse for anything that is not its JSON.
template <typename Answer>
Answer decodedAnswer(const std::string& body)
{
    try {
        return Answer::fromJson(parseJson(body));
    } catch (const JsonDecodingError&) {
        throw ChatGPTTokenClientError::invalidResponse();
    }
}

} // namespace

HTTPChatGPTTokenClient::HTTPChatGPTTokenClient(HTTPTransport& transport, std::chrono::milliseconds inactivityTimeout,
                                               std::string tokenURL)
    : transport_(transport), inactivityTimeout_(inactivityTimeout),
      tokenURL_(tokenURL.empty() ? ChatGPTOAuthEndpoints::tokenURL().toString(QUrl::FullyEncoded).toStdString()
                                 : std::move(tokenURL))
{
}

QCoro::Task<ChatGPTTokenResponse> HTTPChatGPTTokenClient::exchange(std::string code, std::string verifier,
                                                                   std::string redirectURI, CancellationToken token)
{
    std::string form = formURLEncoded({
        {"grant_type", "authorization_code"},
        {"client_id", clientID},
        {"code", std::move(code)},
        {"code_verifier", std::move(verifier)},
        {"redirect_uri", std::move(redirectURI)},
    });
    const std::string body = co_await post(std::move(form), token);
    co_return decodedAnswer<ChatGPTTokenResponse>(body);
}

QCoro::Task<ChatGPTTokenRefreshResponse> HTTPChatGPTTokenClient::refresh(std::string refreshToken,
                                                                         CancellationToken token)
{
    std::string form = formURLEncoded({
        {"client_id", clientID},
        {"grant_type", "refresh_token"},
        {"refresh_token", std::move(refreshToken)},
    });
    const std::string body = co_await post(std::move(form), token);
    ChatGPTTokenRefreshResponse answer = decodedAnswer<ChatGPTTokenRefreshResponse>(body);
    if (!answer.idToken && !answer.accessToken && !answer.refreshToken) {
        throw ChatGPTTokenClientError::invalidResponse();
    }
    co_return answer;
}

QCoro::Task<std::string> HTTPChatGPTTokenClient::post(std::string form, CancellationToken token)
{
    token.throwIfCancelled();
    HTTPRequest request;
    request.url = tokenURL_;
    request.method = "POST";
    request.inactivityTimeout = inactivityTimeout_;
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    ChatGPTCodexRequestHeaders::applyUserAgent(request);
    request.body = std::move(form);

    HTTPResponse response = co_await transport_.send(std::move(request), token);
    if (response.statusCode < 200 || response.statusCode > 299) {
        std::string refused = co_await readBodyPrefix(response.body, errorBodyLimit);
        token.throwIfCancelled();
        if (!isValidUtf8(refused)) {
            refused.clear();
        }
        throw ChatGPTTokenClientError::server(response.statusCode, std::move(refused));
    }
    std::string body;
    while (auto chunk = co_await response.body.next()) {
        body += *chunk;
    }
    token.throwIfCancelled();
    co_return body;
}
