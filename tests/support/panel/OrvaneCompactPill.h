#pragma once

#include "PanelDemo.h"

#include "DesignSystem/Loading/ThinkingIndicator.h"
#include "DesignSystem/OrvaneMarkView.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "TarrowKit/App/Views/Compact/TarrowCompactHost.h"
#include "Views/Components/CompactOrvaneGlyph.h"
#include "fake/InMemoryUserDefaults.h"

#include <memory>

// The demo panel's compact slots as the application fills them while it works: its glyph on
// the leading side and the thinking indicator on the trailing side, each inside the shell's
// compact host as the module router puts them there, with the shell's preferences in memory.
// Outlives the panel.
class OrvaneCompactPill {
public:
    PanelDemo::Options options(PanelDemo::Options options = {})
    {
        options.compactLeading = [this](TarrowFrameClock&) {
            return std::make_unique<TarrowCompactHost>(
                appState_, &darkTheme, std::make_unique<CompactOrvaneGlyph>(OrvaneMarkView::templateIcon()));
        };
        options.compactTrailing = [this](TarrowFrameClock& frameClock) {
            return std::make_unique<TarrowCompactHost>(
                appState_, &darkTheme,
                std::make_unique<ThinkingIndicator>(QStringLiteral("Summarizing"), frameClock, &Date::now));
        };
        return options;
    }

private:
    // The panel's chrome is dark, whatever the desktop's scheme.
    static TarrowResolvedTheme darkTheme(const AppState&) { return TarrowResolvedTheme::environmentDefault(); }

    InMemoryUserDefaults defaults_;
    bool installed_ = (TarrowPreferenceStorage::install(defaults_), true);
    AppState appState_;
};
