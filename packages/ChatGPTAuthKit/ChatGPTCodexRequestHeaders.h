#pragma once

#include <string>
#include <string_view>

struct HTTPRequest;

// The headers that identify the caller to the ChatGPT account backend.
struct ChatGPTCodexRequestHeaders {
    ChatGPTCodexRequestHeaders() = delete;

    static constexpr std::string_view originator = "codex_cli_rs";
    static constexpr std::string_view userAgent = "codex_cli_rs/0.0.0 (Orvane)";

    // Sets "Authorization" ("Bearer " and the token, verbatim), "ChatGPT-Account-ID",
    // "originator" and "User-Agent", in this order, each replacing an earlier value.
    // Neither value is checked: an empty token gives "Bearer ".
    static void apply(HTTPRequest& request, const std::string& accessToken, const std::string& accountId);
    // Sets only "User-Agent", for requests made before a credential exists.
    static void applyUserAgent(HTTPRequest& request);
};
