/*
 * Converts a display preference to and from its stored JSON form.
 */
#include "TarrowKit/App/TarrowDisplayPreference.h"

#include "Support/JsonFields.h"

#include <nlohmann/json.hpp>

nlohmann::json TarrowDisplayPreference::toJson() const
{
    nlohmann::json json{{"mode", rawValue(mode)}};
    if (displayUUID) {
        json["displayUUID"] = *displayUUID;
    }
    return json;
}

TarrowDisplayPreference TarrowDisplayPreference::fromJson(const nlohmann::json& json)
{
    requireJsonObject(json, "display preference");
    const std::optional<std::string> modeText = optionalJsonString(json, "mode");
    // Read before the mode is judged, so an identifier of the wrong type throws even beside an
    // unknown mode.
    std::optional<std::string> uuid = optionalJsonString(json, "displayUUID");
    const std::optional<Mode> mode = modeText ? fromRawValue<Mode>(*modeText) : std::nullopt;
    if (!mode) {
        return builtIn();
    }
    if (*mode == Mode::specific) {
        return uuid ? specific(std::move(*uuid)) : builtIn();
    }
    // An identifier stored beside builtIn or main is kept, so toJson() writes it again.
    return {*mode, std::move(uuid)};
}
