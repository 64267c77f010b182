#pragma once

#include "OrvaneCore/OrvaneHistoryItem.h"

#include <cstdint>
#include <string>
#include <string_view>

// One history file: the envelope {"item": …, "schemaVersion": 1}, compact, keys
// sorted, dates in milliseconds since 1970.
struct PersistedOrvaneDocument {
    static constexpr std::int64_t currentSchemaVersion = 1;

    std::int64_t schemaVersion = currentSchemaVersion;
    OrvaneHistoryItem item;

    // Throws JsonEncodingError for text that is not valid UTF-8.
    static std::string encode(const OrvaneHistoryItem& item);

    // Reads the schema version first: a version other than 1 throws
    // OrvaneHistoryStoreError before the rest is looked at; a document of any other
    // wrong shape throws JsonDecodingError. Unknown keys are ignored.
    static PersistedOrvaneDocument decode(std::string_view bytes);

    // Reads only "schemaVersion" (a required integer).
    static std::int64_t probeSchemaVersion(const nlohmann::json& document);
};
