#pragma once

#include "TarrowKit/App/TarrowFontSpec.h"

#include <QColor>
#include <QPainterPath>
#include <QPixmap>
#include <QRectF>

#include <functional>
#include <string>
#include <string_view>

class QPainter;

// The panel's symbols, drawn by name from vector paths of our own in any colour. A symbol is
// drawn on a 24-unit grid scaled into a square; a name without a drawing gets a like glyph (a
// circle, filled for names ending ".fill"), never nothing. Main thread only.
namespace TarrowSymbolImage {

// Returns the filled area of the symbol in a 24 × 24 grid; `weight` is the stroke width, in grid
// units, of the symbol's lines (about 1.5 regular, 2 semibold, 2.4 bold).
using Drawing = std::function<QPainterPath(double weight)>;

// Adds or replaces the drawing of `name`.
void registerSymbol(const std::string& name, Drawing drawing);
bool hasSymbol(std::string_view name);

// The area of `name` (or its like glyph) in `box`, drawn at `weight`.
QPainterPath path(std::string_view name, const QRectF& box, double weight = 2);
// Fills the symbol's area in `box` with `color`.
void paint(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color, double weight = 2);
// The symbol in a square of `size` points at `devicePixelRatio`.
QPixmap image(std::string_view name, double size, const QColor& color, double weight = 2, double devicePixelRatio = 1);

// The side of a symbol set beside text in `font`: about as tall as its capitals, a little wider.
double glyphSize(const TarrowFontSpec& font);
// Draws the symbol as text in `font` would show it, centred on `centre`.
void paint(QPainter& painter, std::string_view name, QPointF centre, const TarrowFontSpec& font, const QColor& color);

// The grid weight that matches a font weight (QFont::Weight).
double weightFor(int fontWeight);
// Helpers for drawings: the area a line of points covers at `weight`, with round caps and joins.
QPainterPath strokedPolyline(std::initializer_list<QPointF> points, double weight, bool closed = false);

} // namespace TarrowSymbolImage
