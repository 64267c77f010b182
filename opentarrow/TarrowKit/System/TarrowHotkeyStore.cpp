#include "TarrowKit/System/TarrowHotkeyStore.h"

#include "Support/JsonDecodingError.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"

#include <nlohmann/json.hpp>

namespace TarrowHotkeyStore {

TarrowHotkey load(const TarrowHotkey& fallback)
{
    const std::optional<nlohmann::json> document = TarrowPreferenceStorage::storedDocument(key);
    if (!document) {
        return fallback;
    }
    try {
        return TarrowHotkey::fromJson(*document);
    } catch (const JsonDecodingError&) {
        return fallback;
    }
}

} // namespace TarrowHotkeyStore
