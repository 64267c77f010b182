#pragma once

#include "Support/SharedResult.h"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>

// What one read of a copy's type gave: its bytes, or none (the owner refused, was late or
// was replaced). A read cut at the byte limit keeps no bytes, only that it was too large.
struct ClipboardRead {
    std::optional<std::string> bytes;
    bool tooLarge = false;

    // The read of `bytes` under `byteLimit`: bytes that reach the limit were cut there.
    static ClipboardRead of(std::optional<std::string> bytes, std::size_t byteLimit)
    {
        if (bytes && bytes->size() >= byteLimit) {
            return ClipboardRead{.bytes = std::nullopt, .tooLarge = true};
        }
        return ClipboardRead{.bytes = std::move(bytes), .tooLarge = false};
    }

    std::size_t keptBytes() const { return bytes ? bytes->size() : 0; }

    // The reads of one publication, by type, each settled once the owner answered.
    using Reads = std::map<std::string, std::shared_ptr<SharedResult<ClipboardRead>>>;

    // The bytes the settled reads of `reads` keep.
    static std::size_t keptBytes(const Reads& reads)
    {
        std::size_t total = 0;
        for (const auto& [type, read] : reads) {
            if (const auto* value = read->settledValue()) {
                total += value->keptBytes();
            }
        }
        return total;
    }
};
