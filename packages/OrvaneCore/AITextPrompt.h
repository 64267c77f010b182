#pragma once

#include <string>

// The prompt of one single-turn generation: fixed system instructions and the JSON
// payload with the source text and the person's preferences.
struct AITextPrompt {
    std::string instructions;
    std::string input;

    bool operator==(const AITextPrompt&) const = default;
};
