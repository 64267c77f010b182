#include "ChatGPTAuthKit/ChatGPTAuthorizationRequestBuilder.h"

#include "ChatGPTAuthKit/ChatGPTOAuthEndpoints.h"

#include <array>
#include <utility>

namespace {

// A query component keeps the characters a query may hold, except those that separate
// items ("&", "="), start the fragment ("#") or read as a space ("+").
std::string encodedQueryComponent(std::string_view text)
{
    static constexpr std::string_view kept = "-._~!$'()*,;:@/?";
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string encoded;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool alphanumeric =
            (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9');
        if (alphanumeric || kept.find(c) != std::string_view::npos) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += hexDigits[byte >> 4];
            encoded += hexDigits[byte & 0x0F];
        }
    }
    return encoded;
}

} // namespace

ChatGPTAuthorizationRequest ChatGPTAuthorizationRequestBuilder::makeRequest(const PKCEPair& pkce,
                                                                            const std::string& state,
                                                                            const std::string& redirectURI)
{
    const std::array<std::pair<std::string_view, std::string_view>, 9> items{{
        {"response_type", "code"},
        {"client_id", ChatGPTOAuthEndpoints::clientID},
        {"redirect_uri", redirectURI},
        {"scope", ChatGPTOAuthEndpoints::scope},
        {"code_challenge", pkce.challenge},
        {"code_challenge_method", "S256"},
        {"id_token_add_organizations", "true"},
        {"codex_cli_simplified_flow", "true"},
        {"state", state},
    }};
    std::string text = ChatGPTOAuthEndpoints::authorizationURL().toString(QUrl::FullyEncoded).toStdString();
    char separator = '?';
    for (const auto& [name, value] : items) {
        text += separator;
        text += encodedQueryComponent(name);
        text += '=';
        text += encodedQueryComponent(value);
        separator = '&';
    }
    return ChatGPTAuthorizationRequest{
        .url = QUrl::fromEncoded(QByteArray::fromStdString(text), QUrl::StrictMode),
        .redirectURI = redirectURI,
        .verifier = pkce.verifier,
        .state = state,
    };
}
