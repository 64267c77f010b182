#pragma once

#include <QUrl>

#include <string>

// One prepared authorization: the URL opened in the browser and what the rest of the
// attempt needs from it.
struct ChatGPTAuthorizationRequest {
    // The complete authorize URL.
    QUrl url;
    // The redirect URI placed in `url`; the code exchange sends it again.
    std::string redirectURI;
    // The PKCE verifier whose challenge `url` carries.
    std::string verifier;
    // The state `url` carries, which the callback must return.
    std::string state;

    bool operator==(const ChatGPTAuthorizationRequest&) const = default;
};
