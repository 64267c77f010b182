#pragma once

#include <optional>
#include <string>

// A request flattened into one turn: what every provider adapter builds its provider
// request from.
struct ValidatedSingleTurnPrompt {
    // The texts of the leading system messages, joined with a blank line; absent when
    // those messages hold no text part at all.
    std::optional<std::string> systemInstructions;
    // The texts of the user message, joined with a line feed; empty when it holds only
    // an image.
    std::string userInput;
    // The URL of the user message's image, as text.
    std::optional<std::string> imageURL;

    bool operator==(const ValidatedSingleTurnPrompt&) const = default;
};
