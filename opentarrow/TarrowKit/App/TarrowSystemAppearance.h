#pragma once

#include "Support/Published.h"
#include "TarrowKit/TarrowAppearance.h"
#include "TarrowKit/TarrowPublisher.h"

#include <QColor>
#include <QObject>

#include <cstdint>
#include <optional>

// What the desktop says of the look: its colour scheme, whether it asks for less transparency,
// and its accent colour. The one place that decides them; everyone else asks it.
//
// The platform's portal reader writes the portal's raw settings in (absent: the portal has no
// such setting). Colour scheme: 1 is dark, 2 light; 0 or absent follow the application
// palette's window colour, also when the palette changes. Accent: the portal's, else the
// palette's highlight. Reduce transparency: the portal's contrast setting 1 (high contrast).
// One per process, made on first use (a GUI application must exist); main thread only.
class TarrowSystemAppearance {
public:
    struct Values {
        TarrowAppearance colorScheme = TarrowAppearance::light;
        bool reduceTransparency = false;
        QColor accentColor;

        bool operator==(const Values&) const = default;
    };

    static TarrowSystemAppearance& shared();

    TarrowAppearance colorScheme() const { return values_().colorScheme; }
    bool reduceTransparency() const { return values_().reduceTransparency; }
    QColor accentColor() const { return values_().accentColor; }
    // The current values at once, then each change of any of them.
    TarrowPublisher<Values> changes() { return TarrowPublisher<Values>::of(values_); }

    void setPortalColorScheme(std::optional<std::uint32_t> scheme);
    // Components between 0 and 1; anything else counts as absent.
    void setPortalAccentColor(std::optional<QColor> accent);
    void setPortalContrast(std::optional<std::uint32_t> contrast);

private:
    TarrowSystemAppearance();
    void decide();

    std::optional<std::uint32_t> portalColorScheme_;
    std::optional<QColor> portalAccentColor_;
    std::optional<std::uint32_t> portalContrast_;
    Published<Values> values_;
    QObject paletteWatcher_;
};
