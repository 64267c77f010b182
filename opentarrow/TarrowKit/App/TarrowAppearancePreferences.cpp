/*
 * Converts the appearance preferences to and from one JSON object and works out which colour
 * scheme they lead to. Reading goes field by field through small helpers that fall back to the
 * built-in default when a key is missing or null and throw when its value is of the wrong kind.
 * The colour scheme comes from the palette alone, with the desktop's scheme filling in when the
 * palette names none.
 */
#include "TarrowKit/App/TarrowAppearancePreferences.h"

#include "Support/JsonDecodingError.h"
#include "Support/JsonFields.h"

#include <nlohmann/json.hpp>

#include <string>

namespace {

// Folds a missing key and an explicit null into one answer, nullptr. The pointer refers into
// `object`, so it is valid only while that object lives unchanged.
const nlohmann::json* presentMember(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return nullptr;
    }
    return &*found;
}

template <typename E>
E rawValueOr(const nlohmann::json& object, const char* key, E fallback)
{
    return presentMember(object, key) ? requiredJsonRawValue<E>(object, key) : fallback;
}

// The type is checked by hand because nlohmann's own type_error is not a JsonDecodingError, and
// TarrowAppearanceStore::load catches only the latter. A stored 1 or "true" throws; it is not
// converted.
bool boolOr(const nlohmann::json& object, const char* key, bool fallback)
{
    const nlohmann::json* member = presentMember(object, key);
    if (!member) {
        return fallback;
    }
    if (!member->is_boolean()) {
        throw JsonDecodingError(std::string("Expected a Boolean for \"") + key + "\".");
    }
    return member->get<bool>();
}

} // namespace

const TarrowAppearancePreferences& TarrowAppearancePreferences::default_()
{
    static const TarrowAppearancePreferences value{};
    return value;
}

TarrowAppearance TarrowAppearancePreferences::effectiveColorScheme(TarrowAppearance systemScheme) const
{
    return chromeColorSchemeOverride().value_or(systemScheme);
}

std::optional<TarrowAppearance> TarrowAppearancePreferences::chromeColorSchemeOverride() const
{
    switch (chromePalette) {
    case TarrowChromePalette::followSystem: return std::nullopt;
    case TarrowChromePalette::dark: return TarrowAppearance::dark;
    case TarrowChromePalette::light: return TarrowAppearance::light;
    }
    return std::nullopt;
}

// Each inner pair begins with a string, which makes nlohmann build an object and not an array.
nlohmann::json TarrowAppearancePreferences::toJson() const
{
    return {
        {"chromePalette", rawValue(chromePalette)}, {"surfaceStyle", rawValue(surfaceStyle)},
        {"presentation", rawValue(presentation)},   {"hapticFeedbackEnabled", hapticFeedbackEnabled},
        {"keepTarrowOpen", keepTarrowOpen},         {"accentPreset", rawValue(accentPreset)},
        {"backdropStrength", backdropStrength},
    };
}

TarrowAppearancePreferences TarrowAppearancePreferences::fromJson(const nlohmann::json& json)
{
    requireJsonObject(json, "appearance preferences");
    const TarrowAppearancePreferences builtIn;
    // Designated initializers must follow the declaration order of the fields, so reordering the
    // struct means reordering these too.
    return TarrowAppearancePreferences{
        .chromePalette = rawValueOr(json, "chromePalette", builtIn.chromePalette),
        .surfaceStyle = rawValueOr(json, "surfaceStyle", builtIn.surfaceStyle),
        .presentation = rawValueOr(json, "presentation", builtIn.presentation),
        .hapticFeedbackEnabled = boolOr(json, "hapticFeedbackEnabled", builtIn.hapticFeedbackEnabled),
        .keepTarrowOpen = boolOr(json, "keepTarrowOpen", builtIn.keepTarrowOpen),
        .accentPreset = rawValueOr(json, "accentPreset", builtIn.accentPreset),
        .backdropStrength = presentMember(json, "backdropStrength") ? requiredJsonNumber(json, "backdropStrength")
                                                                    : builtIn.backdropStrength,
    };
}
