#include "Views/Components/OrvaneSymbolPaths.h"

#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"

#include <QPainterPathStroker>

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

} // namespace

void OrvaneSymbolPaths::registerAll()
{
    static const bool registered = [] {
        TarrowSymbolImage::registerSymbol("text.alignleft", textAlignLeft);
        TarrowSymbolImage::registerSymbol("character.bubble", characterBubble);
        return true;
    }();
    (void)registered;
}
