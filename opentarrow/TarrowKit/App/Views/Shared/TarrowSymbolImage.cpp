/*
 * Turns symbol names into filled vector areas and paints them. A static table maps names to
 * functions that draw on the 24-unit grid, and registerSymbol() can extend it. A request for a
 * path goes through gridPath(), which takes it from a per-thread cache or builds it, falling back
 * to a circle; path() then scales and centres it in the caller's box, and paint() and image() fill
 * the result. The drawings share one method: lines are stroked into areas first, so that shapes
 * can be united, cut out of one another and filled with a single colour without a pen.
 */
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"

#include <QFont>
#include <QPainter>
#include <QPainterPathStroker>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <utility>

namespace {

QPainterPath circle(QPointF centre, double radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

// Half the weight falls on each side of the line, so weight 2 covers one unit either way. A closed
// shape gives only the band along its edge, with a hollow middle.
QPainterPath outlined(const QPainterPath& shape, double weight)
{
    QPainterPathStroker stroker;
    stroker.setWidth(weight);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(shape);
}

// Roof, walls and door overlap, so they are united rather than added to one path: under the
// default odd-even fill, overlapping areas would cancel out and leave holes.
QPainterPath house(double weight)
{
    QPainterPath lines = TarrowSymbolImage::strokedPolyline({{2.5, 11.5}, {12, 3.5}, {21.5, 11.5}}, weight);
    lines =
        lines.united(TarrowSymbolImage::strokedPolyline({{5.5, 9.5}, {5.5, 20.5}, {18.5, 20.5}, {18.5, 9.5}}, weight));
    return lines.united(TarrowSymbolImage::strokedPolyline({{10, 20.5}, {10, 14.5}, {14, 14.5}, {14, 20.5}}, weight));
}

QPainterPath textBubble(double weight)
{
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(2.5, 3.5, 19, 13.5), 4, 4);
    QPainterPath tail;
    // The tail starts at y 16.5, half a unit above the bubble's bottom edge at 17, so the two
    // overlap and unite into one outline.
    tail.moveTo(6.5, 16.5);
    tail.lineTo(5.5, 21);
    tail.lineTo(11.5, 16.5);
    QPainterPath area = outlined(bubble.united(tail), weight);
    area = area.united(TarrowSymbolImage::strokedPolyline({{7, 8.5}, {17, 8.5}}, weight));
    return area.united(TarrowSymbolImage::strokedPolyline({{7, 12}, {13.5, 12}}, weight));
}

// A filled disc or triangle with the mark cut out of it.
QPainterPath knockedOut(const QPainterPath& base, const QPainterPath& mark)
{
    return base.subtracted(mark);
}

QPainterPath exclamationMark(double top, double bottom, double dot, double weight)
{
    return TarrowSymbolImage::strokedPolyline({{12, top}, {12, bottom}}, weight)
        .united(circle({12, dot}, weight * 0.6));
}

// The cut-out mark is at least 2.2 units wide: weight 1.5 is raised to 2.2, while 2.4 stays. The
// disc does not change with the weight.
QPainterPath exclamationCircle(double weight)
{
    return knockedOut(circle({12, 12}, 10.5), exclamationMark(6.5, 13.2, 17.2, std::max(weight, 2.2)));
}

QPainterPath infoCircle(double weight)
{
    const double line = std::max(weight, 2.2);
    const QPainterPath mark =
        TarrowSymbolImage::strokedPolyline({{12, 11}, {12, 17.5}}, line).united(circle({12, 7.2}, line * 0.6));
    return knockedOut(circle({12, 12}, 10.5), mark);
}

QPainterPath checkmarkCircle(double weight)
{
    const QPainterPath mark =
        TarrowSymbolImage::strokedPolyline({{7.3, 12.4}, {10.6, 15.6}, {16.7, 8.6}}, std::max(weight, 2.2));
    return knockedOut(circle({12, 12}, 10.5), mark);
}

QPainterPath exclamationTriangle(double weight)
{
    QPainterPath triangle;
    triangle.moveTo(12, 3);
    triangle.lineTo(22, 20.5);
    triangle.lineTo(2, 20.5);
    triangle.closeSubpath();
    // Adding a stroke of width 2 pushes the edges out by one unit and rounds the corners, so the
    // tip rises from y 3 to y 2.
    QPainterPath rounded = triangle.united(outlined(triangle, 2));
    return knockedOut(rounded, exclamationMark(9, 14.2, 17.4, std::max(weight, 2.0)));
}

// The chrome's glyphs: a padlock shut and open, a gear, chevrons, a cross, a tick, a keyboard.
QPainterPath padlockBody()
{
    QPainterPath body;
    body.addRoundedRect(QRectF(4.5, 10.5, 15, 11), 2.5, 2.5);
    return body;
}

QPainterPath lockFill(double weight)
{
    QPainterPath shackle;
    shackle.moveTo(8, 11);
    shackle.lineTo(8, 7.5);
    // Angles run counterclockwise from three o'clock, so 180 with a sweep of -180 goes from the
    // left leg over the top to the right one.
    shackle.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
    shackle.lineTo(16, 11);
    return padlockBody().united(outlined(shackle, std::max(weight, 2.0)));
}

QPainterPath lockOpen(double weight)
{
    QPainterPath shackle;
    shackle.moveTo(15.5, 10.5);
    shackle.lineTo(15.5, 6.5);
    shackle.arcTo(QRectF(15.5, 2.5, 6.5, 8), 180, -180);
    // This leg stops at y 8, above the body's top edge at 10.5, which makes the padlock open.
    shackle.lineTo(22, 8);
    return outlined(padlockBody(), weight).united(outlined(shackle, weight));
}

QPainterPath gearshape(double weight)
{
    QPainterPath teeth;
    constexpr int count = 8;
    for (int index = 0; index < count; ++index) {
        const double angle = index * 2 * std::numbers::pi / count;
        // Teeth start inside the disc's radius of 7.5 and, with their round caps, reach 9.5 + 1.6
        // = 11.1 units from the centre.
        const QPointF inner(12 + 6.5 * std::cos(angle), 12 + 6.5 * std::sin(angle));
        const QPointF outer(12 + 9.5 * std::cos(angle), 12 + 9.5 * std::sin(angle));
        teeth = teeth.united(TarrowSymbolImage::strokedPolyline({inner, outer}, 3.2));
    }
    QPainterPath ring = circle({12, 12}, 7.5);
    ring = ring.united(teeth);
    // Only the hole depends on the weight: its radius is 2.7 at weight 2 and stops shrinking at
    // 2.64 from weight 2.4 on.
    return ring.subtracted(circle({12, 12}, 3 - std::min(weight, 2.4) * 0.15));
}

QPainterPath chevronRight(double weight)
{
    return TarrowSymbolImage::strokedPolyline({{8.5, 4}, {16, 12}, {8.5, 20}}, weight);
}

QPainterPath arrowCounterclockwise(double weight)
{
    QPainterPath arc;
    // Without this move, arcTo() would first draw a line from (0, 0). The arc runs 280 degrees
    // counterclockwise from 135 to 55, leaving an 80-degree gap at the top.
    arc.arcMoveTo(QRectF(4, 4, 16, 16), 135);
    arc.arcTo(QRectF(4, 4, 16, 16), 135, 280);
    QPainterPath area = outlined(arc, weight);
    return area.united(TarrowSymbolImage::strokedPolyline({{5.5, 2.5}, {6.3, 6.3}, {10, 5.5}}, weight));
}

// A pushpin: its head, a collar, and the needle below.
QPainterPath pushpin(double weight, bool filled)
{
    QPainterPath head;
    head.addRoundedRect(QRectF(8, 2.5, 8, 8.5), 2, 2);
    QPainterPath collar;
    collar.moveTo(5.5, 14.5);
    collar.lineTo(8, 11);
    collar.lineTo(16, 11);
    collar.lineTo(18.5, 14.5);
    collar.closeSubpath();
    QPainterPath shape = head.united(collar);
    // The filled form includes the stroke as well, so both forms have the same outer edge.
    QPainterPath area = filled ? shape.united(outlined(shape, weight)) : outlined(shape, weight);
    return area.united(TarrowSymbolImage::strokedPolyline({{12, 14.5}, {12, 21.5}}, weight));
}

QPainterPath pin(double weight)
{
    return pushpin(weight, false);
}

QPainterPath pinFill(double weight)
{
    return pushpin(weight, true);
}

// A fingertip pressing, with the ring of its tap above it.
QPainterPath handTap(double weight, bool filled)
{
    QPainterPath finger;
    finger.addRoundedRect(QRectF(9, 8, 6, 14), 3, 3);
    QPainterPath area = filled ? finger.united(outlined(finger, weight)) : outlined(finger, weight);
    QPainterPath ring;
    ring.arcMoveTo(QRectF(5, 2, 14, 14), 200);
    ring.arcTo(QRectF(5, 2, 14, 14), 200, -220);
    return area.united(outlined(ring, weight));
}

QPainterPath handTapOutline(double weight)
{
    return handTap(weight, false);
}

QPainterPath handTapFill(double weight)
{
    return handTap(weight, true);
}

QPainterPath chevronDown(double weight)
{
    return TarrowSymbolImage::strokedPolyline({{4, 8.5}, {12, 16}, {20, 8.5}}, weight);
}

QPainterPath xmark(double weight)
{
    return TarrowSymbolImage::strokedPolyline({{5, 5}, {19, 19}}, weight)
        .united(TarrowSymbolImage::strokedPolyline({{19, 5}, {5, 19}}, weight));
}

QPainterPath checkmark(double weight)
{
    return TarrowSymbolImage::strokedPolyline({{4, 12.5}, {9.5, 18}, {20, 6}}, weight);
}

QPainterPath textAlignLeft(double weight)
{
    QPainterPath lines;
    const double widths[] = {16, 11, 16, 9};
    for (int index = 0; index < 4; ++index) {
        const double y = 5.5 + index * 4.3;
        lines = lines.united(TarrowSymbolImage::strokedPolyline({{3.5, y}, {3.5 + widths[index], y}}, weight));
    }
    return lines;
}

QPainterPath keyboard(double weight)
{
    QPainterPath frame;
    frame.addRoundedRect(QRectF(1.5, 5.5, 21, 13), 2.5, 2.5);
    QPainterPath area = outlined(frame, weight);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 5; ++column) {
            QPainterPath key;
            key.addRect(QRectF(4.2 + column * 3.4, 8 + row * 3, 1.8, 1.6));
            area = area.united(key);
        }
    }
    return area.united(TarrowSymbolImage::strokedPolyline({{8, 15.2}, {16, 15.2}}, std::min(weight, 1.8)));
}

// A circle for names without a drawing, filled for ".fill" names.
QPainterPath likeGlyph(std::string_view name, double weight)
{
    const QPainterPath disc = circle({12, 12}, 9.5);
    if (name.ends_with(".fill")) {
        return disc;
    }
    return outlined(disc, weight);
}

std::map<std::string, TarrowSymbolImage::Drawing, std::less<>>& drawings()
{
    // A local static is built on first use, so symbols can be registered even while other statics
    // are being initialised.
    static std::map<std::string, TarrowSymbolImage::Drawing, std::less<>> registered{
        {"house", house},
        {"text.bubble", textBubble},
        {"exclamationmark.circle.fill", exclamationCircle},
        {"exclamationmark.triangle.fill", exclamationTriangle},
        {"info.circle.fill", infoCircle},
        {"checkmark.circle.fill", checkmarkCircle},
        {"lock.fill", lockFill},
        {"lock.open", lockOpen},
        {"gearshape", gearshape},
        {"chevron.right", chevronRight},
        {"arrow.counterclockwise", arrowCounterclockwise},
        {"pin", pin},
        {"pin.fill", pinFill},
        {"hand.tap", handTapOutline},
        {"hand.tap.fill", handTapFill},
        {"chevron.down", chevronDown},
        {"xmark", xmark},
        {"checkmark", checkmark},
        {"keyboard", keyboard},
        {"text.alignleft", textAlignLeft},
    };
    return registered;
}

// Changes whenever a drawing is registered, so that paths built before are built again.
std::atomic<unsigned> registrationCount{0};

// A symbol on its 24-point grid. Building one unites and subtracts paths, and views repainted
// every frame (a spinner beside a tab) ask for the same few again and again.
QPainterPath gridPath(std::string_view name, double weight)
{
    struct Cache {
        unsigned registrations = 0;
        std::map<std::pair<std::string, double>, QPainterPath, std::less<>> paths;
    };
    thread_local Cache cache;
    constexpr std::size_t largestCache = 256;
    const unsigned registrations = registrationCount.load();
    // Like glyphs are cached too, so a name registered later must clear them. At 256 paths the
    // next call starts over, which bounds memory when many weights are asked for.
    if (cache.registrations != registrations || cache.paths.size() >= largestCache) {
        cache.paths.clear();
        cache.registrations = registrations;
    }
    auto key = std::make_pair(std::string(name), weight);
    if (const auto cached = cache.paths.find(key); cached != cache.paths.end()) {
        return cached->second;
    }
    const auto found = drawings().find(name);
    QPainterPath grid = found != drawings().end() ? found->second(weight) : likeGlyph(name, weight);
    // Returned by value, so a later clear cannot invalidate a caller's path; the copy shares its
    // data.
    return cache.paths.emplace(std::move(key), std::move(grid)).first->second;
}

} // namespace

namespace TarrowSymbolImage {

// The drawing must hold a function, because gridPath() calls it unchecked. The count goes up after
// the table changes, so the next request rebuilds its path.
void registerSymbol(const std::string& name, Drawing drawing)
{
    drawings()[name] = std::move(drawing);
    ++registrationCount;
}

// False for names that path() would still draw as a like glyph.
bool hasSymbol(std::string_view name)
{
    return drawings().find(name) != drawings().end();
}

QPainterPath path(std::string_view name, const QRectF& box, double weight)
{
    const QPainterPath grid = gridPath(name, weight);
    // The shorter side sets the scale, and grid point (12, 12) lands on the box's centre: a 48 ×
    // 24 box at the origin gets scale 1 and the symbol's grid between x 12 and 36.
    const double scale = std::min(box.width(), box.height()) / 24.0;
    QTransform transform;
    transform.translate(box.center().x() - 12 * scale, box.center().y() - 12 * scale);
    transform.scale(scale, scale);
    return transform.map(grid);
}

void paint(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color, double weight)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The area already includes the line width; a pen would thicken it.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(path(name, box, weight));
    painter.restore();
}

QPixmap image(std::string_view name, double size, const QColor& color, double weight, double devicePixelRatio)
{
    // Rounded up to whole pixels: size 15 at ratio 1.25 gives 18.75, so 19 pixels, and the
    // symbol's box is 15.2 points wide. At least one pixel is kept because a painter cannot open
    // on an empty pixmap.
    const int side = std::max(1, static_cast<int>(std::ceil(size * devicePixelRatio)));
    QPixmap pixmap(side, side);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(painter, name, QRectF(0, 0, side / devicePixelRatio, side / devicePixelRatio), color, weight);
    return pixmap;
}

// Tested from the heaviest down, so a weight between two steps takes the lower one: between
// DemiBold and Bold it is 2.1.
double weightFor(int fontWeight)
{
    if (fontWeight >= QFont::Bold) {
        return 2.4;
    }
    if (fontWeight >= QFont::DemiBold) {
        return 2.1;
    }
    if (fontWeight >= QFont::Medium) {
        return 1.8;
    }
    return 1.5;
}

QPainterPath strokedPolyline(std::initializer_list<QPointF> points, double weight, bool closed)
{
    QPainterPath line;
    bool first = true;
    for (const QPointF& point : points) {
        if (first) {
            line.moveTo(point);
            first = false;
        } else {
            line.lineTo(point);
        }
    }
    if (closed) {
        line.closeSubpath();
    }
    return outlined(line, weight);
}

} // namespace TarrowSymbolImage

namespace TarrowSymbolImage {

double glyphSize(const TarrowFontSpec& font)
{
    // A 20-pixel font gives a side of 24, at which one grid unit is one unit of the painter.
    return font.pixelSize * 1.2;
}

void paint(QPainter& painter, std::string_view name, QPointF centre, const TarrowFontSpec& font, const QColor& color)
{
    const double side = glyphSize(font);
    paint(painter, name, QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), color,
          weightFor(font.weight.value_or(QFont::Normal)));
}

} // namespace TarrowSymbolImage
