#pragma once

#include "TarrowKit/TarrowAppearance.h"
#include "TarrowKit/TarrowBackdrop.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>

#include <optional>

class QPainter;
class QPalette;

// Paints a backdrop: the layers of its case, each filling the whole area, composited and then
// clipped to the shape (non-zero winding, antialiased). Nothing lands outside the shape.
//
// The desktop lends a window no live material to blur, so each material is drawn as a
// translucent fill of a fixed colour, chosen by the material and by the panel's appearance.
class TarrowBackdropPainter {
public:
    static void paint(QPainter& painter, const TarrowBackdrop& backdrop, const QPainterPath& shape, const QRectF& area,
                      TarrowAppearance appearance = TarrowAppearance::dark);

    // The fill that stands in for a material; the blending mode makes no difference here.
    static QColor materialColor(TarrowBackdrop::Material material, TarrowAppearance appearance);

    // Dark when the palette's window colour is dark.
    static TarrowAppearance appearanceOf(const QPalette& palette);

    // The one colour a backdrop whose layers are each of one colour composites to; none for
    // glass, whose gradients vary across the area.
    static std::optional<QColor> uniformColor(const TarrowBackdrop& backdrop, TarrowAppearance appearance);

private:
    static void paintLayers(QPainter& painter, const TarrowBackdrop& backdrop, const QPainterPath& shape,
                            const QRectF& area, TarrowAppearance appearance);
    static void paintApproximateGlass(QPainter& painter, const TarrowBackdrop::LiquidGlass& glass,
                                      const QPainterPath& shape, const QRectF& area, TarrowAppearance appearance);
};
