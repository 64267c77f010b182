#pragma once

#include <optional>
#include <string>
#include <string_view>

// The provider's message in the body of a refused chat-completions response:
// {"error":{"message":…}} first, else a top-level "message", cut to its first 300
// user-perceived characters and otherwise unchanged (an empty message stays empty).
// None when the body is not JSON, not an object, or has "error" or either "message" of
// another type than those; null members count as absent and other members are ignored.
std::optional<std::string> chatCompletionErrorMessage(std::string_view errorBody);
