/*
 * Loads the display preference, with the caller's fallback for a missing or undecodable document.
 */
#include "TarrowKit/App/TarrowDisplayStore.h"

#include "Support/JsonDecodingError.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"

#include <nlohmann/json.hpp>

namespace TarrowDisplayStore {

TarrowDisplayPreference load(const TarrowDisplayPreference& fallback)
{
    const std::optional<nlohmann::json> document = TarrowPreferenceStorage::storedDocument(key);
    if (!document) {
        return fallback;
    }
    try {
        return TarrowDisplayPreference::fromJson(*document);
    } catch (const JsonDecodingError&) {
        // Only decoding errors end here; an exception of another type passes on to the caller.
        return fallback;
    }
}

} // namespace TarrowDisplayStore
