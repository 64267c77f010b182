#pragma once

#include "TarrowSurface/TarrowBlurModifier.h"
#include "TarrowSurface/TarrowScaleModifier.h"

#include <QImage>
#include <QPainter>
#include <QRectF>

#include <cstdint>
#include <vector>

// How the surface's content enters and leaves as the chrome changes: it fades, scales about the
// edge next to the notch and sharpens from a blur. The snapshot of the content is painted between
// the active end (progress 0: not yet inserted, or removed) and the identity end (progress 1: in
// place). The timing is that of the state change inserting or removing the content.
struct TarrowContentTransition {
    // How the content looks at one point of the transition.
    struct Appearance {
        double opacity = 1;
        TarrowScaleModifier scale;
        TarrowBlurModifier blur;

        bool operator==(const Appearance&) const = default;
    };

    Appearance active;
    Appearance identity;

    // Unfolds horizontally out of its trailing edge, the side toward the notch.
    static TarrowContentTransition compactLeadingSlot();
    // Unfolds horizontally out of its leading edge, the side toward the notch.
    static TarrowContentTransition compactTrailingSlot();
    // Drops down from its top edge, starting at 72 % of its height.
    static TarrowContentTransition expandedContent();

    // The appearance at progress t, clamped to [0, 1], every value interpolated linearly.
    Appearance appearance(double progress) const;

    // What the frames of one run of the transition draw their blur in, kept from frame to frame
    // so that each frame reuses memory already mapped.
    struct Buffers {
        std::vector<std::uint32_t> blurred;
    };

    // Paints the snapshot laid out in `target` as it looks at progress t: its opacity, then its
    // scale about the anchor, then its blur. In place (no scale, no blur) the snapshot is drawn
    // as it is. Without buffers each frame allocates its own.
    void paint(QPainter& painter, const QImage& snapshot, const QRectF& target, double progress,
               Buffers* buffers = nullptr) const;

    bool operator==(const TarrowContentTransition&) const = default;
};
