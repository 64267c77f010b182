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

// Two overlapping sheets, the front one at the lower right.
QPainterPath docOnDoc(double weight)
{
    QPainterPathStroker stroker;
    stroker.setWidth(weight);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath front;
    front.addRoundedRect(QRectF(8, 7, 12.5, 15), 2.5, 2.5);
    QPainterPath back;
    back.moveTo(15.5, 4.5);
    back.lineTo(15.5, 4);
    back.cubicTo(15.5, 2.8, 14.7, 2, 13.5, 2);
    back.lineTo(5.5, 2);
    back.cubicTo(4.3, 2, 3.5, 2.8, 3.5, 4);
    back.lineTo(3.5, 15);
    back.cubicTo(3.5, 16.2, 4.3, 17, 5.5, 17);
    back.lineTo(5.8, 17);
    return stroker.createStroke(front).united(stroker.createStroke(back));
}

QPainterPath checkmark(double weight)
{
    return strokedPolyline({{4, 12.5}, {9.5, 18}, {20, 6}}, weight * 1.1);
}

// An opening and a closing quotation mark between two lines of text.
QPainterPath textQuote(double weight)
{
    QPainterPath area = strokedPolyline({{3, 5}, {21, 5}}, weight);
    area = area.united(strokedPolyline({{3, 19}, {21, 19}}, weight));
    area.addEllipse(QPointF(9, 11), 2, 2);
    area.addEllipse(QPointF(15, 11), 2, 2);
    area = area.united(strokedPolyline({{11, 11}, {10, 14.5}}, weight));
    return area.united(strokedPolyline({{17, 11}, {16, 14.5}}, weight));
}

// A warning triangle outline around an exclamation mark.
QPainterPath exclamationTriangle(double weight)
{
    QPainterPath area = strokedPolyline({{12, 2.5}, {22, 20.5}, {2, 20.5}}, weight, true);
    area = area.united(strokedPolyline({{12, 8.5}, {12, 14}}, weight));
    area.addEllipse(QPointF(12, 17.2), weight * 0.6, weight * 0.6);
    return area;
}

QPainterPath chevronDown(double weight)
{
    return strokedPolyline({{5, 9}, {12, 16}, {19, 9}}, weight);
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

QPainterPath chevronForward(double weight)
{
    return strokedPolyline({{9, 4}, {17, 12}, {9, 20}}, weight);
}

// A ring with a lower-case i in it.
QPainterPath infoCircle(double weight)
{
    QPainterPath ring;
    ring.addEllipse(QPointF(12, 12), 9.5, 9.5);
    QPainterPathStroker stroker;
    stroker.setWidth(weight);
    QPainterPath dot;
    dot.addEllipse(QPointF(12, 7.6), weight * 0.75, weight * 0.75);
    return stroker.createStroke(ring).united(strokedPolyline({{12, 11}, {12, 17}}, weight)).united(dot);
}

// A wand lying from lower left to upper right, with two small stars beside its tip.
QPainterPath wandAndStars(double weight)
{
    QPainterPath wand = strokedPolyline({{4, 20}, {15, 9}}, weight);
    const auto star = [](QPointF centre, double radius) {
        QPainterPath spark;
        spark.moveTo(centre.x(), centre.y() - radius);
        spark.quadTo(centre.x(), centre.y(), centre.x() + radius, centre.y());
        spark.quadTo(centre.x(), centre.y(), centre.x(), centre.y() + radius);
        spark.quadTo(centre.x(), centre.y(), centre.x() - radius, centre.y());
        spark.quadTo(centre.x(), centre.y(), centre.x(), centre.y() - radius);
        spark.closeSubpath();
        return spark;
    };
    return wand.united(star({18.5, 5.5}, 3.5)).united(star({19.5, 14}, 2.3)).united(star({10, 4}, 2.3));
}

// A painter's palette: a rounded board with a thumb hole and three dabs of paint.
QPainterPath paintPalette(double weight)
{
    QPainterPath board;
    board.moveTo(12, 2.5);
    board.cubicTo(17.5, 2.5, 21.5, 6.5, 21.5, 11.5);
    board.cubicTo(21.5, 15, 19, 16, 17, 16);
    board.cubicTo(15, 16, 14, 17.5, 14.8, 19);
    board.cubicTo(15.5, 20.5, 14.5, 21.5, 12, 21.5);
    board.cubicTo(6.5, 21.5, 2.5, 17.3, 2.5, 12);
    board.cubicTo(2.5, 6.7, 6.5, 2.5, 12, 2.5);
    board.closeSubpath();
    QPainterPathStroker stroker;
    stroker.setWidth(weight);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath dabs;
    dabs.addEllipse(QPointF(7.5, 10), 1.7, 1.7);
    dabs.addEllipse(QPointF(11.5, 6.8), 1.7, 1.7);
    dabs.addEllipse(QPointF(16.2, 8.8), 1.7, 1.7);
    return stroker.createStroke(board).united(dabs);
}

// A jigsaw piece with a knob on its top and on its right side.
QPainterPath puzzlePiece(double weight)
{
    QPainterPath piece;
    piece.moveTo(3.5, 7.5);
    piece.lineTo(9, 7.5);
    piece.cubicTo(8, 3, 14, 3, 13, 7.5);
    piece.lineTo(17.5, 7.5);
    piece.lineTo(17.5, 11.5);
    piece.cubicTo(22, 10.5, 22, 16.5, 17.5, 15.5);
    piece.lineTo(17.5, 20.5);
    piece.lineTo(3.5, 20.5);
    piece.closeSubpath();
    QPainterPathStroker stroker;
    stroker.setWidth(weight);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(piece);
}

// A disc with a cross cut out of it.
QPainterPath xmarkCircleFill(double weight)
{
    QPainterPath disc;
    disc.addEllipse(QPointF(12, 12), 10.5, 10.5);
    const double line = std::max(weight, 2.2);
    return disc.subtracted(
        strokedPolyline({{8.2, 8.2}, {15.8, 15.8}}, line).united(strokedPolyline({{15.8, 8.2}, {8.2, 15.8}}, line)));
}

// The provider marks are simple shapes of our own, one colour each, drawn at a fixed line
// width so a logo looks the same at every weight.
constexpr double logoLine = 2.2;

// OpenRouter: a route between two stops.
QPainterPath providerLogoOpenRouter(double)
{
    QPainterPath stops;
    stops.addEllipse(QPointF(5, 18), 3, 3);
    stops.addEllipse(QPointF(19, 6), 3, 3);
    QPainterPath route;
    route.moveTo(7.5, 16);
    route.cubicTo(14, 16, 10, 8, 16.5, 8);
    QPainterPathStroker stroker;
    stroker.setWidth(logoLine);
    stroker.setCapStyle(Qt::RoundCap);
    return stops.united(stroker.createStroke(route));
}

// OpenAI: a hexagon ring around a dot.
QPainterPath providerLogoOpenAI(double)
{
    QPainterPath ring = strokedPolyline({{12, 2.5}, {20.2, 7.25}, {20.2, 16.75}, {12, 21.5}, {3.8, 16.75}, {3.8, 7.25}},
                                        logoLine, true);
    QPainterPath dot;
    dot.addEllipse(QPointF(12, 12), 3, 3);
    return ring.united(dot);
}

// Gemini: a four-pointed spark with curved sides.
QPainterPath providerLogoGemini(double)
{
    QPainterPath spark;
    spark.moveTo(12, 1.5);
    spark.quadTo(12.8, 11.2, 22.5, 12);
    spark.quadTo(12.8, 12.8, 12, 22.5);
    spark.quadTo(11.2, 12.8, 1.5, 12);
    spark.quadTo(11.2, 11.2, 12, 1.5);
    spark.closeSubpath();
    return spark;
}

// Anthropic: an open capital A.
QPainterPath providerLogoAnthropic(double)
{
    return strokedPolyline({{4, 21}, {12, 3}, {20, 21}}, logoLine + 0.6)
        .united(strokedPolyline({{7.8, 14.5}, {16.2, 14.5}}, logoLine));
}

// Notion: a square page with a capital N on it.
QPainterPath pluginLogoNotion(double)
{
    QPainterPath page;
    page.addRoundedRect(QRectF(3.5, 2.5, 17, 19), 3, 3);
    QPainterPathStroker stroker;
    stroker.setWidth(logoLine - 0.4);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(page).united(
        strokedPolyline({{8.5, 16.5}, {8.5, 7.5}, {15.5, 16.5}, {15.5, 7.5}}, logoLine));
}

// Obsidian: a cut stone, a tall crystal with one facet line down its middle.
QPainterPath pluginLogoObsidian(double)
{
    QPainterPath stone;
    stone.moveTo(12, 1.5);
    stone.lineTo(19.5, 8);
    stone.lineTo(16.5, 22.5);
    stone.lineTo(7.5, 22.5);
    stone.lineTo(4.5, 8);
    stone.closeSubpath();
    QPainterPath facet = strokedPolyline({{12, 1.5}, {10.5, 12}, {16.5, 22.5}}, logoLine - 0.6);
    return stone.subtracted(facet);
}

// A folder: a rounded body with a tab raised along the left of its top edge.
QPainterPath folderOutline(double weight)
{
    QPainterPath outline;
    outline.moveTo(2.5, 7);
    outline.lineTo(2.5, 5.5);
    outline.cubicTo(2.5, 4.4, 3.4, 3.5, 4.5, 3.5);
    outline.lineTo(9, 3.5);
    outline.lineTo(11, 6);
    outline.lineTo(19.5, 6);
    outline.cubicTo(20.6, 6, 21.5, 6.9, 21.5, 8);
    outline.lineTo(21.5, 18.5);
    outline.cubicTo(21.5, 19.6, 20.6, 20.5, 19.5, 20.5);
    outline.lineTo(4.5, 20.5);
    outline.cubicTo(3.4, 20.5, 2.5, 19.6, 2.5, 18.5);
    outline.closeSubpath();
    QPainterPathStroker stroker;
    stroker.setWidth(weight);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(outline).united(strokedPolyline({{2.5, 9}, {21.5, 9}}, weight));
}

// A globe: a circle with a meridian, an equator and two parallels.
QPainterPath globe(double weight)
{
    QPainterPath lines;
    lines.addEllipse(QPointF(12, 12), 9.5, 9.5);
    lines.addEllipse(QPointF(12, 12), 4, 9.5);
    lines.moveTo(2.5, 12);
    lines.lineTo(21.5, 12);
    lines.moveTo(4.2, 7.5);
    lines.lineTo(19.8, 7.5);
    lines.moveTo(4.2, 16.5);
    lines.lineTo(19.8, 16.5);
    QPainterPathStroker stroker;
    stroker.setWidth(weight);
    return stroker.createStroke(lines);
}

// A bin with a lid and a handle, two grooves down its front.
QPainterPath trash(double weight)
{
    QPainterPath bin = strokedPolyline({{6, 7.5}, {7.3, 20}, {16.7, 20}, {18, 7.5}}, weight);
    bin = bin.united(strokedPolyline({{3.5, 6.5}, {20.5, 6.5}}, weight));
    bin = bin.united(strokedPolyline({{9, 6.5}, {9.5, 3.5}, {14.5, 3.5}, {15, 6.5}}, weight));
    bin = bin.united(strokedPolyline({{10.2, 10}, {10.5, 17}}, weight));
    return bin.united(strokedPolyline({{13.8, 10}, {13.5, 17}}, weight));
}

// A shaft pointing right with an open head.
QPainterPath arrowRight(double weight)
{
    return strokedPolyline({{4, 12}, {20, 12}}, weight).united(strokedPolyline({{13, 5}, {20, 12}, {13, 19}}, weight));
}

// A shaft rising to the upper right with an open head: a link that leaves the window.
QPainterPath arrowUpRight(double weight)
{
    return strokedPolyline({{6, 18}, {18, 6}}, weight).united(strokedPolyline({{8.5, 6}, {18, 6}, {18, 15.5}}, weight));
}

// A downward arrow in a ring: an update to fetch.
QPainterPath arrowDownCircle(double weight)
{
    QPainterPath ring;
    ring.addEllipse(QPointF(12, 12), 9.5, 9.5);
    QPainterPathStroker stroker;
    stroker.setWidth(weight);
    return stroker.createStroke(ring)
        .united(strokedPolyline({{12, 6.8}, {12, 16.6}}, weight))
        .united(strokedPolyline({{8, 12.8}, {12, 16.8}, {16, 12.8}}, weight));
}

// A filled rounded square with a downward arrow cut out of it: an application to fetch.
QPainterPath arrowDownAppFill(double weight)
{
    QPainterPath tile;
    tile.addRoundedRect(QRectF(2, 2, 20, 20), 5.5, 5.5);
    const double line = std::max(weight, 2.2);
    return tile.subtracted(strokedPolyline({{12, 6.5}, {12, 16.8}}, line)
                               .united(strokedPolyline({{7.8, 12.8}, {12, 17}, {16.2, 12.8}}, line)));
}

// A keyboard in the upper left with a badge of three dots at its lower right: listening for keys.
QPainterPath keyboardBadgeEllipsis(double weight)
{
    QPainterPath frame;
    frame.addRoundedRect(QRectF(1.5, 3.5, 17, 11), 2.5, 2.5);
    QPainterPathStroker stroker;
    stroker.setWidth(weight);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath area = stroker.createStroke(frame);
    for (int column = 0; column < 4; ++column) {
        QPainterPath key;
        key.addRect(QRectF(4.5 + column * 3.3, 6.5, 1.7, 1.6));
        area = area.united(key);
    }
    area = area.united(strokedPolyline({{6.5, 11.5}, {13.5, 11.5}}, std::min(weight, 1.8)));
    QPainterPath badge;
    badge.addEllipse(QPointF(17, 17), 6.5, 6.5);
    area = area.subtracted(badge);
    QPainterPath dots;
    for (int dot = 0; dot < 3; ++dot) {
        dots.addEllipse(QPointF(14 + dot * 3, 17), 1.1, 1.1);
    }
    QPainterPath disc;
    disc.addEllipse(QPointF(17, 17), 5.5, 5.5);
    return area.united(disc.subtracted(dots));
}

// A laptop: an open screen over a wider base.
QPainterPath laptop(double weight)
{
    QPainterPath screen;
    screen.addRoundedRect(QRectF(4, 5, 16, 11), 1.8, 1.8);
    QPainterPathStroker stroker;
    stroker.setWidth(weight);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(screen).united(strokedPolyline({{1.5, 19}, {22.5, 19}}, weight));
}

// A pointer arrow with two short rays at its tip: a double click.
QPainterPath pointerDoubleClick(double weight)
{
    QPainterPath arrow;
    arrow.moveTo(9, 8);
    arrow.lineTo(9, 21);
    arrow.lineTo(12.2, 17.8);
    arrow.lineTo(14.6, 22.5);
    arrow.lineTo(16.6, 21.5);
    arrow.lineTo(14.3, 16.9);
    arrow.lineTo(18.5, 16.9);
    arrow.closeSubpath();
    QPainterPathStroker stroker;
    stroker.setWidth(weight);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath area = stroker.createStroke(arrow);
    area = area.united(strokedPolyline({{9, 2}, {9, 4.5}}, weight));
    area = area.united(strokedPolyline({{3.5, 4.2}, {5.3, 6}}, weight));
    area = area.united(strokedPolyline({{2, 9.5}, {4.5, 9.5}}, weight));
    return area.united(strokedPolyline({{14.5, 4.2}, {12.7, 6}}, weight));
}

// Two stacked cards, a four-pointed spark on the front one.
QPainterPath sparklesOnStack(double weight)
{
    QPainterPath front;
    front.addRoundedRect(QRectF(2.5, 7.5, 19, 14), 2.5, 2.5);
    QPainterPathStroker stroker;
    stroker.setWidth(weight);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath area = stroker.createStroke(front);
    area = area.united(strokedPolyline({{5, 4}, {19, 4}}, weight));
    QPainterPath spark;
    const QPointF centre(12, 14.5);
    spark.moveTo(centre + QPointF(0, -4.5));
    spark.quadTo(centre, centre + QPointF(4.5, 0));
    spark.quadTo(centre, centre + QPointF(0, 4.5));
    spark.quadTo(centre, centre + QPointF(-4.5, 0));
    spark.quadTo(centre, centre + QPointF(0, -4.5));
    return area.united(spark);
}

// Two cards side by side with arrows between them, one each way.
QPainterPath rectanglesSwap(double weight)
{
    QPainterPath cards;
    cards.addRoundedRect(QRectF(1.5, 6, 7, 12), 1.8, 1.8);
    cards.addRoundedRect(QRectF(15.5, 6, 7, 12), 1.8, 1.8);
    QPainterPathStroker stroker;
    stroker.setWidth(weight);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath area = stroker.createStroke(cards);
    const double thin = std::min(weight, 1.8);
    area = area.united(strokedPolyline({{10.5, 9.5}, {13.5, 9.5}}, thin));
    area = area.united(strokedPolyline({{12, 8}, {13.5, 9.5}, {12, 11}}, thin));
    area = area.united(strokedPolyline({{13.5, 14.5}, {10.5, 14.5}}, thin));
    return area.united(strokedPolyline({{12, 13}, {10.5, 14.5}, {12, 16}}, thin));
}

} // namespace

void OrvaneSymbolPaths::registerAll()
{
    static const bool registered = [] {
        TarrowSymbolImage::registerSymbol("text.alignleft", textAlignLeft);
        TarrowSymbolImage::registerSymbol("character.bubble", characterBubble);
        TarrowSymbolImage::registerSymbol("doc.on.doc", docOnDoc);
        TarrowSymbolImage::registerSymbol("checkmark", checkmark);
        TarrowSymbolImage::registerSymbol("text.quote", textQuote);
        TarrowSymbolImage::registerSymbol("chevron.down", chevronDown);
        TarrowSymbolImage::registerSymbol("exclamationmark.triangle", exclamationTriangle);
        TarrowSymbolImage::registerSymbol("magnifyingglass", magnifyingGlass);
        TarrowSymbolImage::registerSymbol("chevron.up.chevron.down", chevronUpChevronDown);
        TarrowSymbolImage::registerSymbol("chevron.backward", chevronBackward);
        TarrowSymbolImage::registerSymbol("xmark.circle.fill", xmarkCircleFill);
        TarrowSymbolImage::registerSymbol("ProviderLogoOpenRouter", providerLogoOpenRouter);
        TarrowSymbolImage::registerSymbol("ProviderLogoOpenAI", providerLogoOpenAI);
        TarrowSymbolImage::registerSymbol("ProviderLogoGemini", providerLogoGemini);
        TarrowSymbolImage::registerSymbol("ProviderLogoAnthropic", providerLogoAnthropic);
        TarrowSymbolImage::registerSymbol("PluginLogoNotion", pluginLogoNotion);
        TarrowSymbolImage::registerSymbol("PluginLogoObsidian", pluginLogoObsidian);
        TarrowSymbolImage::registerSymbol("folder", folderOutline);
        TarrowSymbolImage::registerSymbol("safari", globe);
        TarrowSymbolImage::registerSymbol("trash", trash);
        TarrowSymbolImage::registerSymbol("arrow.right", arrowRight);
        TarrowSymbolImage::registerSymbol("arrow.up.right", arrowUpRight);
        TarrowSymbolImage::registerSymbol("arrow.down.circle", arrowDownCircle);
        TarrowSymbolImage::registerSymbol("arrow.down.app.fill", arrowDownAppFill);
        TarrowSymbolImage::registerSymbol("chevron.left", chevronBackward);
        TarrowSymbolImage::registerSymbol("chevron.forward", chevronForward);
        TarrowSymbolImage::registerSymbol("info.circle", infoCircle);
        TarrowSymbolImage::registerSymbol("wand.and.stars", wandAndStars);
        TarrowSymbolImage::registerSymbol("paintpalette", paintPalette);
        TarrowSymbolImage::registerSymbol("puzzlepiece.extension", puzzlePiece);
        TarrowSymbolImage::registerSymbol("keyboard.badge.ellipsis", keyboardBadgeEllipsis);
        TarrowSymbolImage::registerSymbol("macbook", laptop);
        TarrowSymbolImage::registerSymbol("cursorarrow.click.2", pointerDoubleClick);
        TarrowSymbolImage::registerSymbol("sparkles.rectangle.stack", sparklesOnStack);
        TarrowSymbolImage::registerSymbol("rectangle.2.swap", rectanglesSwap);
        return true;
    }();
    (void)registered;
}
