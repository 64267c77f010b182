#pragma once

#include "TarrowSurface/TarrowAttachedAccessoryMotion.h"
#include "TarrowSurface/TarrowEdgeInsets.h"

// The look of the card of host content that hangs below the expanded chrome.
struct TarrowAttachedAccessoryStyle {
    // Space between the bottom of the chrome and the card.
    double gap = 8;
    // Radius of the card's continuous rounded rectangle.
    double cornerRadius = 16;
    // Padding between the card's edge and the content.
    TarrowEdgeInsets contentInsets{10, 10, 12, 12};
    TarrowAttachedAccessoryMotion motion = TarrowAttachedAccessoryMotion::standard();

    static constexpr TarrowAttachedAccessoryStyle standard() { return {}; }

    bool operator==(const TarrowAttachedAccessoryStyle&) const = default;
};
