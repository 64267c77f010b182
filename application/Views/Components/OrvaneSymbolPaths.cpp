#include "Views/Components/OrvaneSymbolPaths.h"

#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"

#include <QPainterPathStroker>

#include <algorithm>

namespace {

using TarrowSymbolImage::strokedPolyline;

// Four lines flush with the left edge, the second and last shorter.
QPainterPath textAlignLeft(double weight)
{
    QPainterPath lines = strokedPolyline({{3, 5}, {21, 5}}, weight);
    lines = lines.united(strokedPolyline({{3, 10}, {15, 10}}, weight));
    lines = lines.united(strokedPolyline({{3, 15}, {21, 15}}, weight));
    return lines.united(strokedPolyline({{3, 20}, {13, 20}}, weight));
}

// A speech bubble holding a capital letter.
QPainterPath characterBubble(double weight)
{
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(2, 2.5, 20, 15.5), 4.5, 4.5);
    QPainterPath tail;
    tail.moveTo(6, 17.5);
    tail.lineTo(5, 22);
    tail.lineTo(11, 17.5);
    QPainterPathStroker stroker;
    stroker.setWidth(weight);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath area = stroker.createStroke(bubble.united(tail));
    area = area.united(strokedPolyline({{8, 14}, {12, 6}, {16, 14}}, weight));
    return area.united(strokedPolyline({{9.5, 11.2}, {14.5, 11.2}}, weight));
}

// A lens with its handle to the lower right.
QPainterPath magnifyingGlass(double weight)
{
    QPainterPath lens;
    lens.addEllipse(QPointF(10, 10), 6.5, 6.5);
    QPainterPathStroker stroker;
    stroker.setWidth(weight);
    QPainterPath area = stroker.createStroke(lens);
    return area.united(strokedPolyline({{14.8, 14.8}, {20.5, 20.5}}, weight * 1.2));
}

QPainterPath checkmark(double weight)
{
    return strokedPolyline({{4.5, 12.5}, {9.5, 17.5}, {19.5, 6.5}}, weight);
}

// Two chevrons, one pointing up over one pointing down.
QPainterPath chevronUpChevronDown(double weight)
{
    return strokedPolyline({{7, 9.5}, {12, 4.5}, {17, 9.5}}, weight)
        .united(strokedPolyline({{7, 14.5}, {12, 19.5}, {17, 14.5}}, weight));
}

QPainterPath chevronBackward(double weight)
{
    return strokedPolyline({{15, 4}, {7, 12}, {15, 20}}, weight);
}

// A disc with a cross cut out of it.
QPainterPath xmarkCircleFill(double weight)
{
    QPainterPath disc;
    disc.addEllipse(QPointF(12, 12), 10.5, 10.5);
    const double line = std::max(weight, 2.2);
    return disc.subtracted(strokedPolyline({{8.2, 8.2}, {15.8, 15.8}}, line).united(strokedPolyline({{15.8, 8.2}, {8.2, 15.8}}, line)));
}

} // namespace

void OrvaneSymbolPaths::registerAll()
{
    static const bool registered = [] {
        TarrowSymbolImage::registerSymbol("text.alignleft", textAlignLeft);
        TarrowSymbolImage::registerSymbol("character.bubble", characterBubble);
        TarrowSymbolImage::registerSymbol("magnifyingglass", magnifyingGlass);
        TarrowSymbolImage::registerSymbol("checkmark", checkmark);
        TarrowSymbolImage::registerSymbol("chevron.up.chevron.down", chevronUpChevronDown);
        TarrowSymbolImage::registerSymbol("chevron.backward", chevronBackward);
        TarrowSymbolImage::registerSymbol("xmark.circle.fill", xmarkCircleFill);
        return true;
    }();
    (void)registered;
}
