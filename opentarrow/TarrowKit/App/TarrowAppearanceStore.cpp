/*
 * Loads the saved appearance preferences, giving up on the document as a whole if any part of it
 * cannot be decoded.
 */
#include "TarrowKit/App/TarrowAppearanceStore.h"

#include "Support/JsonDecodingError.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"

#include <nlohmann/json.hpp>

namespace TarrowAppearanceStore {

TarrowAppearancePreferences load(const TarrowAppearancePreferences& fallback)
{
    const std::optional<nlohmann::json> document = TarrowPreferenceStorage::storedDocument(key);
    if (!document) {
        return fallback;
    }
    try {
        return TarrowAppearancePreferences::fromJson(*document);
    } catch (const JsonDecodingError&) {
        // With a valid palette but hapticFeedbackEnabled stored as 1, the palette is dropped too.
        return fallback;
    }
}

} // namespace TarrowAppearanceStore
