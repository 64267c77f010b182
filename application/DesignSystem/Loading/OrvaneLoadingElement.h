#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QTransform>

#include <optional>
#include <vector>

// One shape of a loading frame, as the frame's painter draws it: its geometry centred on the
// frame's centre, its fill or stroke, the transform its modifiers make (applied about the frame's
// centre, in modifier order), its opacity and its glow or blur. Sizes are points.
struct OrvaneLoadingElement {
    enum class ShapeKind {
        sparkle,       // a four-pointed star, `size.width()` points, at `symbolWeight`
        sparkles,      // a large star with two small ones, at `symbolWeight`
        circle,        // a circle framed `size`
        capsule,       // a stadium framed `size`
        roundedSquare, // a rectangle framed `size` with `cornerRadius`
        polyline,      // the open line through `points`
    };

    struct Paint {
        enum class Kind { solid, linear, angular, radial };
        Kind kind = Kind::solid;
        // One colour for solid paint; the evenly spaced stops of a gradient otherwise.
        std::vector<QColor> colors;
        // Linear: unit points in the shape's frame (0, 0 top-left; 1, 1 bottom-right).
        // Radial: `start` is the unit centre, the radii are points.
        QPointF start;
        QPointF end;
        double startRadius = 0;
        double endRadius = 0;

        static Paint solid(QColor color) { return Paint{.colors = {color}}; }
        bool operator==(const Paint&) const = default;
    };

    struct Stroke {
        double width = 1;
        bool roundCaps = false;
        // The kept fraction of the outline, which starts at the rightmost point and runs clockwise.
        double trimFrom = 0;
        double trimTo = 1;
        bool operator==(const Stroke&) const = default;
    };

    struct Glow {
        QColor color;
        double radius = 0;
        bool operator==(const Glow&) const = default;
    };

    // A rectangle of paint drawn over the shape and shown only inside it.
    struct MaskedOverlay {
        Paint paint;
        QSizeF size;
        QPointF offset;
        bool operator==(const MaskedOverlay&) const = default;
    };

    ShapeKind shape = ShapeKind::circle;
    QSizeF size;
    int symbolWeight = 400; // QFont::Weight of the star shapes
    double cornerRadius = 0;
    std::vector<QPointF> points; // polyline points, relative to the frame's centre
    Paint paint;
    std::optional<Stroke> stroke; // outlined, else filled
    QTransform transform;
    double opacity = 1;
    std::optional<Glow> glow;
    double blurRadius = 0;
    std::optional<MaskedOverlay> overlay;

    // Where the shape's centre lands in the frame, relative to the frame's centre.
    QPointF centre() const { return transform.map(QPointF(0, 0)); }

    bool operator==(const OrvaneLoadingElement&) const = default;
};
