#pragma once

#include "TarrowKit/App/TarrowFontDesign.h"

#include <QFont>

#include <optional>

// One font of the chrome: the desktop's UI font (or its fixed-pitch family) at a size in
// logical pixels, with a weight or the font's own.
struct TarrowFontSpec {
    double pixelSize = 13;
    std::optional<QFont::Weight> weight;
    bool monospaced = false;

    // The font to draw with: the size set in points through the screen's logical DPI, so
    // fractional sizes stay fractional. Needs a GUI application.
    QFont font() const;
    // The same in a subtree's design: monospaced takes the fixed-pitch family, serif a serif
    // family; the desktop has no rounded kin of its UI font, so rounded keeps the UI font.
    QFont font(TarrowFontDesign design) const;

    bool operator==(const TarrowFontSpec&) const = default;
};
