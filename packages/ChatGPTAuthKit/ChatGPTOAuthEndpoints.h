#pragma once

#include <QUrl>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The fixed values of the ChatGPT sign-in and of the account's backend.
struct ChatGPTOAuthEndpoints {
    ChatGPTOAuthEndpoints() = delete;

    // The identity provider's authorize and token endpoints.
    static const QUrl& authorizationURL();
    static const QUrl& tokenURL();
    // The account backend's Responses and model-catalogue endpoints.
    static const QUrl& responsesURL();
    static const QUrl& modelsURL();

    // The public client identifier registered with the identity provider (not a secret).
    static constexpr std::string_view clientID = "app_EMoamEEZ73f0CkXaXp7hrann";
    static constexpr std::string_view scope = "openid profile email offline_access";
    // The loopback ports the sign-in listener tries, in this order.
    static constexpr std::array<std::uint16_t, 2> callbackPorts{1455, 1457};
    // The account model used when the person has chosen none.
    static constexpr std::string_view defaultModel = "gpt-5.6-sol";
    // The names of the identity token's claims that hold the account and the profile:
    // the identity provider's API host with the paths "/auth" and "/profile".
    static constexpr std::string_view authClaimName = "https://api.openai.com/auth";
    static constexpr std::string_view profileClaimName = "https://api.openai.com/profile";

    // "http://localhost:<port>/auth/callback".
    static std::string redirectURI(std::uint16_t port);
    // The redirect URI of the first callback port: what callback URLs are checked against.
    static const std::string& redirectURI();
};
