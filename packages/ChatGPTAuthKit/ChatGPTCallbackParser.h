#pragma once

#include "ChatGPTAuthKit/ChatGPTAuthorizationCode.h"
#include "ChatGPTAuthKit/ChatGPTCallbackError.h"

#include <QUrl>

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

// Recognises and reads the browser's redirect back to the sign-in's loopback listener.
struct ChatGPTCallbackParser {
    ChatGPTCallbackParser() = delete;

    // Whether `url` is the sign-in callback: the redirect URI's scheme, host (any letter
    // case) and path, on one of the callback ports, without user name or password. The
    // query and the fragment play no part.
    static bool matches(const QUrl& url);
    // The same on one of `ports` in place of the callback ports: for a listener given
    // other ports than the sign-in's own.
    static bool matches(const QUrl& url, std::span<const std::uint16_t> ports);

    // The code of a callback, or why there is none. The state is checked before
    // anything the provider says, so an error with a wrong state is a state mismatch.
    static std::expected<ChatGPTAuthorizationCode, ChatGPTCallbackError> parse(const QUrl& url,
                                                                               std::string_view expectedState);
};
