#pragma once

#include <QColor>

// Five colours derived from one accent colour, from which every loading drawing takes its colours.
struct OrvaneLoadingPalette {
    QColor deep;         // a darker, slightly more saturated shade of the accent
    QColor base;         // the accent itself
    QColor luminous;     // a lighter, paler shade
    QColor coolNeighbor; // a neighbour hue on one side
    QColor warmNeighbor; // a neighbour hue on the other side

    // Derives the palette from `accent`; an invalid accent takes the desktop's accent instead.
    static OrvaneLoadingPalette fromAccent(const QColor& accent);

    // The starlight colour cycle: warmNeighbor at 0, luminous at 0.25, coolNeighbor at 0.5,
    // deep at 0.75 and warmNeighbor again at 1, blended linearly in RGB between them. The phase
    // wraps into [0, 1); a phase that is not a number gives warmNeighbor.
    QColor starlightColor(double phase) const;

    bool operator==(const OrvaneLoadingPalette&) const = default;
};
