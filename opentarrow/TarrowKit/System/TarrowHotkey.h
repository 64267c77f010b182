#pragma once

#include "TarrowKit/System/TarrowKeyDown.h"

#include <QKeySequence>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// One keyboard shortcut: the key's code (TarrowKeyCodes), a modifier mask and what the person
// sees for the key. The mask keeps the stored documents' bits: command is Ctrl, option Alt and
// control Super.
struct TarrowHotkey {
    static constexpr std::uint32_t commandMask = 0x100;
    static constexpr std::uint32_t shiftMask = 0x200;
    static constexpr std::uint32_t optionMask = 0x800;
    static constexpr std::uint32_t controlMask = 0x1000;

    std::uint32_t keyCode = 0;
    std::uint32_t carbonModifiers = 0;
    // A named key's symbol ("Space", "F5", "↩"), or one upper-case character.
    std::string keySymbol;

    // Ctrl+Alt+Space: window managers keep Alt+Space for the window menu.
    static const TarrowHotkey& default_();
    // The symbols of the keys shown by name, by key code.
    static const std::map<std::uint16_t, std::string>& namedKeys();
    // The named key's symbol, else the first character when it is a letter, a number or one of
    // "`-=[]\;',./", upper-cased; else empty.
    static std::string keySymbolFor(std::uint16_t keyCode, const std::string& characters);

    // A shortcut from a key press, or none without Ctrl, Alt or Super, or for a key without a
    // symbol. Shift counts only beside one of them.
    static std::optional<TarrowHotkey> fromKeyDown(const TarrowKeyDown& keyDown);

    // "Ctrl", "Alt", "Shift", "Super", in that order, for each modifier held.
    std::vector<std::string> modifierSymbols() const;
    // The modifier names followed by the key symbol, one per key cap.
    std::vector<std::string> displaySymbols() const;
    // The key caps joined with "+": "Ctrl+Alt+Space".
    std::string display() const;
    // The shortcut for a menu item showing it; empty for a key symbol Qt has no key for.
    QKeySequence keySequence() const;

    // {"carbonModifiers":…,"keyCode":…,"keySymbol":…}; all three are required when read, and
    // both numbers must fit 32 unsigned bits (throws JsonDecodingError).
    nlohmann::json toJson() const;
    static TarrowHotkey fromJson(const nlohmann::json& json);

    bool operator==(const TarrowHotkey&) const = default;
};
