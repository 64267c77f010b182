#pragma once

#include "ChatGPTAuthKit/ChatGPTModel.h"

#include <cstdint>
#include <string_view>
#include <vector>

// Reads the account backend's model-catalogue document leniently and cleans it up.
struct ChatGPTModelCatalogue {
    ChatGPTModelCatalogue() = delete;

    // The priority of an entry that gives none (or none that fits a 64-bit integer).
    static constexpr std::int64_t defaultPriority = 10'000;

    // The models of a catalogue document: entries that are not objects, have no slug
    // or are hidden are left out; each slug once, at its lowest priority (the earliest
    // entry on a tie); ordered by priority, then slug. Each field of an entry is read
    // on its own, so one bad field leaves the others intact. The list may be empty.
    // Throws ChatGPTModelsClientError::invalidPayload when the document is not a JSON
    // object with a "models" array.
    static std::vector<ChatGPTModel> decode(std::string_view document);
};
