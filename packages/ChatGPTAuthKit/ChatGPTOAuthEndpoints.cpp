/*
 * Supplies the addresses of the sign-in and the account backend. The fixed ones are built once, on
 * first use, and then shared by reference, while redirectURI with a port builds a new string on
 * each call.
 */
#include "ChatGPTAuthKit/ChatGPTOAuthEndpoints.h"

namespace {

constexpr const char* identityProvider = "https://auth.openai.com";
constexpr const char* accountBackend = "https://chatgpt.com";

QUrl fixedURL(const char* origin, const char* path)
{
    // Joined as plain text, so `path` has to bring its own leading slash.
    return QUrl(QString::fromLatin1(origin) + QString::fromLatin1(path), QUrl::StrictMode);
}

} // namespace

const QUrl& ChatGPTOAuthEndpoints::authorizationURL()
{
    static const QUrl url = fixedURL(identityProvider, "/oauth/authorize");
    return url;
}

const QUrl& ChatGPTOAuthEndpoints::tokenURL()
{
    static const QUrl url = fixedURL(identityProvider, "/oauth/token");
    return url;
}

const QUrl& ChatGPTOAuthEndpoints::responsesURL()
{
    static const QUrl url = fixedURL(accountBackend, "/backend-api/codex/responses");
    return url;
}

const QUrl& ChatGPTOAuthEndpoints::modelsURL()
{
    static const QUrl url = fixedURL(accountBackend, "/backend-api/codex/models");
    return url;
}

std::string ChatGPTOAuthEndpoints::redirectURI(std::uint16_t port)
{
    return "http://localhost:" + std::to_string(port) + "/auth/callback";
}

const std::string& ChatGPTOAuthEndpoints::redirectURI()
{
    // The default redirect uses the first callback port; a listener on another port needs the
    // overload that takes it.
    static const std::string uri = redirectURI(callbackPorts.front());
    return uri;
}
