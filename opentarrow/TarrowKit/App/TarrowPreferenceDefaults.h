#pragma once

#include "TarrowKit/App/TarrowAppearancePreferences.h"
#include "TarrowKit/App/TarrowDisplayPreference.h"
#include "TarrowKit/System/TarrowHotkey.h"

// What the shell's three stored preferences fall back to when nothing readable is stored, and
// what a reset restores; given by the host.
struct TarrowPreferenceDefaults {
    TarrowAppearancePreferences appearance = TarrowAppearancePreferences::default_();
    TarrowHotkey hotkey = TarrowHotkey::default_();
    TarrowDisplayPreference display = TarrowDisplayPreference::default_();

    static const TarrowPreferenceDefaults& default_()
    {
        static const TarrowPreferenceDefaults value{};
        return value;
    }

    bool operator==(const TarrowPreferenceDefaults&) const = default;
};
