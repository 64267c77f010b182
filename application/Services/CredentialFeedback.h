#pragma once

#include <string>

// The outcome of the last key or credential operation, as the connection views show
// it: with a success mark, or a warning mark when `isError` is set.
struct CredentialFeedback {
    std::string message;
    bool isError = false;

    bool operator==(const CredentialFeedback&) const = default;
};
