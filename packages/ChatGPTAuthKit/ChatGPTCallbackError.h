#pragma once

#include <string>
#include <variant>

// Why a sign-in callback yields no authorization code. The sign-in turns each case into
// its own message; these values carry no text for people except the provider's.
struct ChatGPTCallbackError {
    // The identity provider reported an error: its description (trimmed) or, when that
    // is missing or blank, its error code as received.
    struct ServerError {
        std::string message;
        bool operator==(const ServerError&) const = default;
    };
    // Neither an error nor a non-empty code.
    struct MissingCode {
        bool operator==(const MissingCode&) const = default;
    };
    // No state, or another state than the attempt's.
    struct StateMismatch {
        bool operator==(const StateMismatch&) const = default;
    };
    // Not the sign-in callback URL.
    struct InvalidRedirect {
        bool operator==(const InvalidRedirect&) const = default;
    };
    // "state", "code", "error" or "error_description" given more than once.
    struct MalformedResponse {
        bool operator==(const MalformedResponse&) const = default;
    };

    std::variant<ServerError, MissingCode, StateMismatch, InvalidRedirect, MalformedResponse> value;

    static ChatGPTCallbackError serverError(std::string message) { return {ServerError{std::move(message)}}; }
    static ChatGPTCallbackError missingCode() { return {MissingCode{}}; }
    static ChatGPTCallbackError stateMismatch() { return {StateMismatch{}}; }
    static ChatGPTCallbackError invalidRedirect() { return {InvalidRedirect{}}; }
    static ChatGPTCallbackError malformedResponse() { return {MalformedResponse{}}; }

    bool operator==(const ChatGPTCallbackError&) const = default;
};
