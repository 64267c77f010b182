/*
 * Turns a list of element descriptions into painted shapes. paint() hands the elements in order to
 * paintElement(), which builds an outline around the origin, then draws the glow, then the body.
 * Sharp bodies go straight to the painter; glows and blurred bodies go through drawBlurred(),
 * which looks in a per-thread list of finished layers before rendering a new one. The list is
 * ordered by last use, so its tail is what gets dropped when it is full.
 */
#include "DesignSystem/Loading/OrvaneLoadingPainter.h"

#include "DesignSystem/Loading/OrvaneGaussianBlur.h"
#include "DesignSystem/Loading/OrvaneStarSymbols.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/TarrowPainting.h"

#include <QConicalGradient>
#include <QImage>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace {

using Element = OrvaneLoadingElement;
using Shape = OrvaneLoadingElement::ShapeKind;
using Paint = OrvaneLoadingElement::Paint;

// The frame is centred on the origin, so an element's transform turns and scales it about its own
// middle; the move to the drawing's centre is applied separately.
QRectF frameOf(const Element& element)
{
    const QSizeF size = element.size;
    return QRectF(-size.width() / 2, -size.height() / 2, size.width(), size.height());
}

QPainterPath outlineOf(const Element& element)
{
    const QRectF frame = frameOf(element);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    switch (element.shape) {
    case Shape::sparkle:
    case Shape::sparkles:
        path = TarrowSymbolImage::path(element.shape == Shape::sparkle ? "sparkle" : "sparkles", frame,
                                       TarrowSymbolImage::weightFor(element.symbolWeight));
        // The assignment above replaced the whole path, its fill rule included, so the rule is set
        // again; overlapping parts then stay filled.
        path.setFillRule(Qt::WindingFill);
        return path;
    case Shape::circle:
        if (element.stroke && (element.stroke->trimFrom > 0 || element.stroke->trimTo < 1)) {
            // Qt's angles run counter-clockwise; the trim runs clockwise from the rightmost point.
            const double from = element.stroke->trimFrom;
            const double to = element.stroke->trimTo;
            // A trim from 0.25 to 0.5 starts at -90°, the bottom, and sweeps another -90° to the
            // leftmost point. Starting with arcMoveTo keeps a line from the origin out of the
            // path.
            path.arcMoveTo(frame, -360 * from);
            path.arcTo(frame, -360 * from, -360 * (to - from));
            return path;
        }
        path.addEllipse(frame);
        return path;
    // Half the shorter side as radius makes the short ends full half circles, whichever way the
    // capsule lies.
    case Shape::capsule: return tarrowRoundedRect(frame, std::min(frame.width(), frame.height()) / 2);
    case Shape::roundedSquare: return tarrowRoundedRect(frame, element.cornerRadius);
    case Shape::polyline:
        if (!element.points.empty()) {
            path.moveTo(element.points.front());
            for (std::size_t i = 1; i < element.points.size(); ++i) {
                path.lineTo(element.points[i]);
            }
        }
        return path;
    }
    return path;
}

// Spreads the colours evenly over the range from `from` to 1. Three colours with `from` 0.4 land
// at 0.4, 0.7 and 1; reversed with `from` 0 they land at 1, 0.5 and 0. A single colour sits at
// `from`, which also avoids dividing by zero.
void setStops(QGradient& gradient, const std::vector<QColor>& colors, double from = 0, bool reversed = false)
{
    const std::size_t count = colors.size();
    for (std::size_t i = 0; i < count; ++i) {
        double position = count > 1 ? static_cast<double>(i) / static_cast<double>(count - 1) : 0;
        position = from + position * (1 - from);
        gradient.setColorAt(reversed ? 1 - position : position, colors[i]);
    }
}

QPointF unitPoint(const QRectF& frame, QPointF unit)
{
    return {frame.left() + unit.x() * frame.width(), frame.top() + unit.y() * frame.height()};
}

QBrush brushOf(const Paint& paint, const QRectF& frame)
{
    switch (paint.kind) {
    case Paint::Kind::solid: return paint.colors.empty() ? QBrush(Qt::transparent) : QBrush(paint.colors.front());
    case Paint::Kind::linear: {
        QLinearGradient gradient(unitPoint(frame, paint.start), unitPoint(frame, paint.end));
        setStops(gradient, paint.colors);
        return gradient;
    }
    case Paint::Kind::angular: {
        // Qt's conical gradient runs counter-clockwise from 3 o'clock: reverse the stops so the
        // colours run clockwise.
        QConicalGradient gradient(frame.center(), 0);
        setStops(gradient, paint.colors, 0, true);
        return gradient;
    }
    case Paint::Kind::radial: {
        // Keeps the radius above zero, since the start radius is divided by it below. A start of 2
        // and an end of 8 put the first colour at 0.25, and the gradient's padding fills the
        // inside with that colour.
        const double end = std::max(paint.endRadius, 0.001);
        QRadialGradient gradient(unitPoint(frame, paint.start), end);
        setStops(gradient, paint.colors, std::clamp(paint.startRadius / end, 0.0, 1.0));
        return gradient;
    }
    }
    return {};
}

// Draws the element's shape (without glow or blur) in the painter's current coordinates.
void drawShape(QPainter& painter, const Element& element, const QBrush& brush, const QPainterPath& outline)
{
    if (element.stroke) {
        // The pen takes the brush itself, so a gradient runs along the stroke just as it would
        // fill the shape.
        QPen pen(brush, element.stroke->width, Qt::SolidLine, element.stroke->roundCaps ? Qt::RoundCap : Qt::FlatCap,
                 Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.strokePath(outline, pen);
    } else {
        painter.fillPath(outline, brush);
    }
}

// A blurred layer as drawn before: what it draws (the element without its opacity, which the
// painter applies when the layer lands), whether it is the element's glow, and the pixel scale.
struct BlurredLayer {
    OrvaneLoadingElement element;
    bool glow = false;
    double ratio = 1;
    QImage image;

    // The blur radius, brush and outline need no comparison of their own because they all come
    // from the element. The glow flag is needed because one element can yield two layers, and the
    // ratio because a layer's pixels fit one scale.
    bool draws(const OrvaneLoadingElement& other, bool otherGlow, double otherRatio) const
    {
        return glow == otherGlow && ratio == otherRatio && element == other;
    }
};

// The layers drawn last, the latest first. A shape that stays the same from frame to frame (a
// wave's backdrop) is blurred once and drawn from here after that.
std::vector<BlurredLayer>& blurredLayers()
{
    // Each thread has its own list, so no lock is needed, but clearing it affects the calling
    // thread alone.
    thread_local std::vector<BlurredLayer> layers;
    return layers;
}

constexpr std::size_t keptBlurredLayers = 8;

// Draws the element's shape (or its glow), blurred by `radius`, centred on `centre`: only its
// bounds and the blur's reach are rendered and blurred, through one reused buffer, and the
// result is kept for the frames that draw the same shape again.
void drawBlurred(QPainter& painter, QPointF centre, const Element& element, bool glow, const QBrush& brush,
                 const QPainterPath& outline, const QRectF& bounds, double radius)
{
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Room for the blur to spread: a radius of 1.5 gives ceil(4.5) + 1 = 6 units on each side. Too
    // small a margin would cut the soft edge off in a straight line.
    const double margin = std::ceil(3 * radius) + 1;
    const QRectF area = bounds.adjusted(-margin, -margin, margin, margin);
    Element drawn = element;
    // With the opacity evened out, a shape that merely fades still finds its kept layer; the
    // caller has already put the real opacity on the painter.
    drawn.opacity = 1;
    std::vector<BlurredLayer>& layers = blurredLayers();
    const auto kept = std::find_if(layers.begin(), layers.end(),
                                   [&](const BlurredLayer& layer) { return layer.draws(drawn, glow, ratio); });
    if (kept != layers.end()) {
        // Moves the hit to the front and shifts the layers before it back by one, so the last
        // entry stays the one unused for longest.
        std::rotate(layers.begin(), kept, kept + 1);
        const QImage& image = layers.front().image;
        painter.drawImage(QRectF(centre + area.topLeft(), area.size()), image, QRectF(image.rect()));
        return;
    }
    const int width = static_cast<int>(std::ceil(area.width() * ratio));
    const int height = static_cast<int>(std::ceil(area.height() * ratio));
    if (width <= 0 || height <= 0) {
        return;
    }
    thread_local QImage buffer;
    // The buffer grows in either direction but does not shrink, so it can be larger than this
    // layer; `used` marks the part that counts.
    if (buffer.width() < width || buffer.height() < height) {
        buffer = QImage(std::max(width, buffer.width()), std::max(height, buffer.height()),
                        QImage::Format_ARGB32_Premultiplied);
    }
    buffer.setDevicePixelRatio(1);
    const QRect used(0, 0, width, height);
    {
        // The inner scope ends this painter before the blur works on the buffer's pixels.
        QPainter layer(&buffer);
        // Source mode replaces the pixels left by the previous layer; painting transparent in the
        // normal mode would leave them there.
        layer.setCompositionMode(QPainter::CompositionMode_Source);
        layer.fillRect(used, Qt::transparent);
        layer.setCompositionMode(QPainter::CompositionMode_SourceOver);
        layer.setRenderHint(QPainter::Antialiasing);
        layer.setPen(Qt::NoPen);
        // Read these from the last to the first: a point goes through the element's transform,
        // then moves so the area's corner is at zero, then scales to pixels. Another order would
        // shift or stretch the shape within the buffer.
        layer.scale(ratio, ratio);
        layer.translate(-area.topLeft());
        layer.setTransform(element.transform, true);
        drawShape(layer, element, brush, outline);
    }
    // The buffer is in device pixels, so the radius is scaled too: 2 units at a ratio of 2 are 4
    // pixels, and the blur looks equally wide on either screen.
    OrvaneGaussianBlur::blur(buffer, radius * ratio, used);
    if (layers.size() == keptBlurredLayers) {
        layers.pop_back();
    }
    // The copy takes just the used part and leaves the shared buffer free for the next layer.
    layers.insert(layers.begin(), BlurredLayer{std::move(drawn), glow, ratio, buffer.copy(used)});
    const QImage& image = layers.front().image;
    painter.drawImage(QRectF(centre + area.topLeft(), area.size()), image, QRectF(image.rect()));
}

void paintElement(QPainter& painter, const Element& element, QPointF centre)
{
    if (element.opacity <= 0) {
        return;
    }
    const QRectF frame = frameOf(element);
    const QPainterPath outline = outlineOf(element);
    painter.save();
    // Multiplies into the opacity the caller set, so a fade of the whole drawing still applies;
    // restore() undoes it.
    painter.setOpacity(painter.opacity() * std::min(element.opacity, 1.0));
    const double strokeReach = element.stroke ? element.stroke->width : 0;
    // The box is measured after the transform, because a turned shape needs a different one. A
    // stroke lies half outside its outline, so adding its full width leaves some slack.
    const QRectF bounds =
        element.transform.map(outline).boundingRect().adjusted(-strokeReach, -strokeReach, strokeReach, strokeReach);
    // The glow is drawn first so that it lies beneath the body; a fully transparent one skips the
    // costly blur.
    if (element.glow && element.glow->color.alphaF() > 0) {
        drawBlurred(painter, centre, element, true, QBrush(element.glow->color), outline, bounds, element.glow->radius);
    }
    const QBrush brush = brushOf(element.paint, frame);
    if (element.blurRadius > 0) {
        drawBlurred(painter, centre, element, false, brush, outline, bounds, element.blurRadius);
    } else {
        // Translating before the transform keeps the element turning about its own centre. The
        // blurred branch leaves the painter's coordinates alone, as drawBlurred() applies the
        // transform inside the layer and adds the centre itself.
        painter.translate(centre);
        painter.setTransform(element.transform, true);
        drawShape(painter, element, brush, outline);
        if (element.overlay) {
            const auto& overlay = *element.overlay;
            const QRectF band(overlay.offset.x() - overlay.size.width() / 2,
                              overlay.offset.y() - overlay.size.height() / 2, overlay.size.width(),
                              overlay.size.height());
            QPainterPath bandPath;
            bandPath.addRect(band);
            // Intersecting with the outline keeps the band inside the shape, while its gradient is
            // measured on the band's own rectangle and so travels with it.
            painter.fillPath(outline.intersected(bandPath), brushOf(overlay.paint, band));
        }
    }
    painter.restore();
}

} // namespace

void OrvaneLoadingPainter::paint(QPainter& painter, const std::vector<OrvaneLoadingElement>& elements, QPointF centre)
{
    // Must come before the loop, because outlineOf() looks the star symbols up by name.
    OrvaneStarSymbols::registerAll();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const OrvaneLoadingElement& element : elements) {
        paintElement(painter, element, centre);
    }
    painter.restore();
}

void OrvaneLoadingPainter::discardKeptLayers()
{
    blurredLayers().clear();
}
