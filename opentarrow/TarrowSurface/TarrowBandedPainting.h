#pragma once

#include <QPainter>
#include <QRectF>

#include <functional>

// Qt's raster engine hands every fill or image of about a hundred spans or more to its thread
// pool in pieces and waits for them (a span is a run of one coverage along a device row: a row
// clipped to an antialiased outline has three, more where it crosses a corner). For one frame of
// an animation the hand-offs (waking the pool's threads, and them going back to sleep) cost more
// than the pieces: a large picture is drawn in bands of a few rows instead, each clipped to its
// band, which leaves every pixel as it was.
struct TarrowBandedPainting {
    // The most device rows a band holds: below the engine's threshold also where an outline's
    // corners cut its rows.
    static constexpr int bandRows = 16;

    // Calls `draw` once per band of the device rows `area` (in the painter's coordinates)
    // covers, the painter clipped to that band; once, unclipped, where the painter's transform
    // rotates or shears.
    static void paint(QPainter& painter, const QRectF& area, const std::function<void()>& draw);
};
