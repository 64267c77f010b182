#pragma once

#include "Support/RawValue.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>

// Which display shows the panel: the built-in one, the one with the active top bar, or one
// remembered by its identifier (kept and compared as the text it was stored as).
struct TarrowDisplayPreference {
    enum class Mode { builtIn, main, specific };

    Mode mode = Mode::builtIn;
    std::optional<std::string> displayUUID;

    static TarrowDisplayPreference default_() { return builtIn(); }
    static TarrowDisplayPreference builtIn() { return {Mode::builtIn, std::nullopt}; }
    static TarrowDisplayPreference main() { return {Mode::main, std::nullopt}; }
    static TarrowDisplayPreference specific(std::string uuid) { return {Mode::specific, std::move(uuid)}; }

    // "mode" always, "displayUUID" only when there is one.
    nlohmann::json toJson() const;
    // Tolerant: an absent or unknown mode, or `specific` without an identifier, is the built-in
    // display; a member of another JSON type throws JsonDecodingError.
    static TarrowDisplayPreference fromJson(const nlohmann::json& json);

    bool operator==(const TarrowDisplayPreference&) const = default;
};

template <>
struct EnumCases<TarrowDisplayPreference::Mode> {
    static constexpr std::array values{TarrowDisplayPreference::Mode::builtIn, TarrowDisplayPreference::Mode::main,
                                       TarrowDisplayPreference::Mode::specific};
};

constexpr std::string_view rawValue(TarrowDisplayPreference::Mode mode)
{
    switch (mode) {
    case TarrowDisplayPreference::Mode::builtIn: return "builtIn";
    case TarrowDisplayPreference::Mode::main: return "main";
    case TarrowDisplayPreference::Mode::specific: return "specific";
    }
    return {};
}
