/*
 * Wraps a history item in a versioned envelope and reads it back. Decoding parses the bytes,
 * checks the version and only then builds the item.
 */
#include "OrvaneCore/PersistedOrvaneDocument.h"

#include "OrvaneCore/OrvaneHistoryStoreError.h"
#include "Support/JsonFields.h"
#include "Support/JsonStyle.h"

#include <nlohmann/json.hpp>

std::string PersistedOrvaneDocument::encode(const OrvaneHistoryItem& item)
{
    return compactSortedJson({{"item", item.toJson()}, {"schemaVersion", currentSchemaVersion}});
}

std::int64_t PersistedOrvaneDocument::probeSchemaVersion(const nlohmann::json& document)
{
    return requiredJsonInteger(requireJsonObject(document, "a history document"), "schemaVersion");
}

PersistedOrvaneDocument PersistedOrvaneDocument::decode(std::string_view bytes)
{
    const nlohmann::json document = parseJson(bytes);
    const auto version = probeSchemaVersion(document);
    // A document with schemaVersion 2 and no item fails here with the store error, not with a
    // decoding error about the absent member.
    if (version != currentSchemaVersion) {
        throw OrvaneHistoryStoreError::unsupportedSchemaVersion(version);
    }
    return PersistedOrvaneDocument{version, OrvaneHistoryItem::fromJson(requiredJsonObject(document, "item"))};
}
