/*
 * Pairs a readable message with the rejected version as a typed value, so a caller can tell what
 * failed without parsing text. The factory is the way in, as the constructor is private.
 */
#pragma once

#include "Support/DescribedError.h"

#include <cstdint>
#include <string>
#include <variant>

// The history document format's one error: a schema version this build cannot read.
class OrvaneHistoryStoreError : public DescribedError {
public:
    struct UnsupportedSchemaVersion {
        std::int64_t version;
        bool operator==(const UnsupportedSchemaVersion&) const = default;
    };

    static OrvaneHistoryStoreError unsupportedSchemaVersion(std::int64_t version)
    {
        return OrvaneHistoryStoreError(UnsupportedSchemaVersion{version});
    }

    const std::variant<UnsupportedSchemaVersion>& reason() const { return reason_; }

private:
    // Both the message and the stored reason come from the same value: version 2 gives
    // "Unsupported orvane history schema version: 2."
    explicit OrvaneHistoryStoreError(UnsupportedSchemaVersion reason)
        : DescribedError("Unsupported orvane history schema version: " + std::to_string(reason.version) + "."),
          reason_(reason)
    {
    }

    std::variant<UnsupportedSchemaVersion> reason_;
};
