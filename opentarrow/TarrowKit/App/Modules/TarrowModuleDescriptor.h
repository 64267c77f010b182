#pragma once

#include "TarrowKit/System/TarrowHotkey.h"

#include <QColor>

#include <optional>
#include <string>

// Who a module is: its id (which keys the registry, the active module, its defaults suite and
// its folder, and never changes), the name and symbol the switcher shows, its accent colour,
// the shortcut that activates it and what becomes of it when another module becomes active.
class TarrowModuleDescriptor {
public:
    enum class BackgroundPolicy {
        // The registry drops the instance and its context when the module stops being active.
        unloadOnSwitchAway,
        // The registry keeps both.
        stayResident,
    };

    TarrowModuleDescriptor(std::string id, std::string displayName, std::string icon, QColor accent,
                           std::optional<TarrowHotkey> hotkey = std::nullopt,
                           BackgroundPolicy backgroundPolicy = BackgroundPolicy::unloadOnSwitchAway)
        : displayName(std::move(displayName)), icon(std::move(icon)), accent(accent), hotkey(std::move(hotkey)),
          backgroundPolicy(backgroundPolicy), id_(std::move(id))
    {
    }

    const std::string& id() const { return id_; }

    std::string displayName;
    // The name of a symbol image (TarrowSymbolImage).
    std::string icon;
    QColor accent;
    std::optional<TarrowHotkey> hotkey;
    BackgroundPolicy backgroundPolicy;

    bool operator==(const TarrowModuleDescriptor&) const = default;

private:
    std::string id_;
};
