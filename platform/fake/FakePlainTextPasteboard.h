#pragma once

#include "Ports/PlainTextPasteboard.h"

#include <optional>
#include <string>
#include <vector>

// A clipboard for the result views' tests: records every write and holds the last one it
// accepted; with `refuses` set it turns writes down and keeps what it held.
class FakePlainTextPasteboard final : public PlainTextPasteboard {
public:
    bool writePlainText(const std::string& text) override
    {
        attempts.push_back(text);
        if (refuses) {
            return false;
        }
        contents = text;
        return true;
    }

    bool refuses = false;
    std::optional<std::string> contents;
    std::vector<std::string> attempts;
};
