/*
 * Plays transitions by painting still pictures of subtrees over a container. insert() and remove()
 * hand the subtree to start(), which takes the picture, appends a layer whose progress runs
 * between 0 (far end) and 1 (in place), and shows and raises the overlay. Changes of progress
 * reach layerMoved(), which works out the area to repaint, and paintEvent() turns progress into a
 * look and then a placement to draw. finish() drops the layer, lets an arriving widget paint
 * itself again and hides the overlay after the last one. Coordinates of container and overlay
 * agree because the overlay is kept at the container's rect.
 */
#include "TarrowKit/App/Views/Shared/TarrowSnapshotTransition.h"

#include "TarrowAnimation/TarrowMotionPreference.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Keeps an arriving subtree laid out and taking input while its picture is painted instead.
class UnseenEffect : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

protected:
    void draw(QPainter*) override {}
};

// The subtree as it is drawn in place: what lies behind it is not part of the picture (a grab
// would fill the picture with the window's background first).
QPixmap snapshotOf(QWidget* subtree)
{
    if (subtree->size().isEmpty()) {
        return {}; // nothing to draw, and no painter opens on an empty picture
    }
    const double ratio = subtree->devicePixelRatioF();
    // The picture holds device pixels, so a 101-point width at ratio 1.5 gives 151.5, rounded to
    // 152. Setting the ratio before rendering lets render() work in points.
    QPixmap snapshot((QSizeF(subtree->size()) * ratio).toSize());
    snapshot.setDevicePixelRatio(ratio);
    snapshot.fill(Qt::transparent);
    subtree->render(&snapshot, QPoint(), QRegion(), QWidget::DrawChildren);
    return snapshot;
}

double lerp(double from, double to, double progress)
{
    return from + (to - from) * progress;
}

} // namespace

// With opacity 0, offset (0, 20) and scale 0.9, progress 0.25 gives opacity 0.25, offset (0, 15)
// and scale 0.925. Nothing is clamped here, so a progress of 1.1 overshoots to offset (0, -2) and
// opacity 1.1; painting clamps the opacity.
TarrowSnapshotTransition::Look TarrowSnapshotTransition::Look::towardsIdentity(double progress) const
{
    const Look identity;
    return Look{
        .opacity = lerp(opacity, identity.opacity, progress),
        .offset = offset + (identity.offset - offset) * progress,
        .scale = lerp(scale, identity.scale, progress),
        .anchor = anchor,
    };
}

TarrowSnapshotTransition::TarrowSnapshotTransition(TarrowFrameClock& frameClock, QWidget* container)
    : QWidget(container), frameClock_(frameClock)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(container->rect());
    container->installEventFilter(this);
    hide();
}

TarrowSnapshotTransition::~TarrowSnapshotTransition()
{
    // A widget still arriving would stay unseen under its effect once the overlay is gone. The
    // QPointer is null when the widget was deleted first.
    for (const auto& layer : layers_) {
        if (layer->arriving) {
            layer->arriving->setGraphicsEffect(nullptr);
        }
    }
}

void TarrowSnapshotTransition::remove(QWidget* leaving, Look removal, std::optional<TarrowAnimation> animation)
{
    double from = 1;
    // A subtree still arriving leaves from where its picture is.
    const auto arrival =
        std::ranges::find_if(layers_, [leaving](const auto& layer) { return layer->arriving == leaving; });
    if (arrival != layers_.end()) {
        from = (*arrival)->progress->presentedValue();
        // Must come before start() takes the new picture: rendering goes through the effect, which
        // draws nothing.
        leaving->setGraphicsEffect(nullptr);
        update((*arrival)->painted);
        layers_.erase(arrival);
    }
    if (!animation || stillForReducedMotion() || !leaving->isVisible()) {
        update();
        return;
    }
    start(leaving, removal, false);
    // start() puts the new layer last with progress 1; it jumps to `from`, say 0.4 for an
    // interrupted arrival, and then runs to 0.
    layers_.back()->progress->set(from, std::nullopt);
    layers_.back()->progress->set(0, animation);
}

void TarrowSnapshotTransition::insert(QWidget* arriving, Look insertion, std::optional<TarrowAnimation> animation)
{
    if (!animation || stillForReducedMotion() || !arriving->isVisible()) {
        return;
    }
    start(arriving, insertion, true);
    // Installed only after start() has taken the picture, which would otherwise be empty. The
    // widget owns the effect, and setGraphicsEffect(nullptr) deletes it.
    arriving->setGraphicsEffect(new UnseenEffect(arriving));
    layers_.back()->progress->set(1, animation);
}

bool TarrowSnapshotTransition::stillForReducedMotion() const
{
    return followsReducedMotion_ && TarrowMotionPreference::shared().reduceMotion();
}

void TarrowSnapshotTransition::start(QWidget* subtree, Look farEnd, bool arriving)
{
    auto layer = std::make_unique<Running>();
    layer->snapshot = snapshotOf(subtree);
    layer->frame = QRectF(subtree->mapTo(parentWidget(), QPoint(0, 0)), subtree->size());
    layer->farEnd = farEnd;
    if (arriving) {
        layer->arriving = subtree;
    }
    layer->progress = std::make_unique<TarrowAnimatedValue<double>>(frameClock_, arriving ? 0.0 : 1.0);
    TarrowAnimatedValue<double>* progress = layer->progress.get();
    // The callbacks keep raw pointers; these stay good while layers_ grows because each Running is
    // allocated on its own.
    Running* running = layer.get();
    progress->setOnChange([this, running](const double&) { layerMoved(*running); });
    progress->setOnFinished([this, progress] { finish(progress); });
    layers_.push_back(std::move(layer));
    setGeometry(parentWidget()->rect());
    show();
    raise();
    layerMoved(*running);
}

void TarrowSnapshotTransition::layerMoved(Running& layer)
{
    const QRect painted = paintedRectOf(layer);
    if (painted == layer.painted) {
        return;
    }
    // One rectangle: the paint then blits what lies under it rather than clipping span by span.
    update(layer.painted.united(painted));
    // Remembered so that the next move also repaints the place the picture leaves.
    layer.painted = painted;
}

void TarrowSnapshotTransition::finish(const TarrowAnimatedValue<double>* progress)
{
    const auto found =
        std::ranges::find_if(layers_, [progress](const auto& layer) { return layer->progress.get() == progress; });
    if (found == layers_.end()) {
        return;
    }
    if ((*found)->arriving) {
        (*found)->arriving->setGraphicsEffect(nullptr);
    }
    // Read before the move below, which leaves a null pointer in the slot until erase() removes
    // it.
    update((*found)->painted);
    // The animated value is still inside this call: it goes on the next turn.
    QMetaObject::invokeMethod(
        this, [finished = std::shared_ptr<Running>(std::move(*found))] {}, Qt::QueuedConnection);
    layers_.erase(found);
    if (layers_.empty()) {
        hide();
    }
}

QRectF TarrowSnapshotTransition::frameIn(const Running& layer) const
{
    // An arriving subtree that the container's layout moves takes its picture along.
    if (layer.arriving) {
        // Only the position follows the widget; the size stays that of the picture.
        return QRectF(layer.arriving->mapTo(parentWidget(), QPoint(0, 0)), layer.frame.size());
    }
    return layer.frame;
}

TarrowSnapshotTransition::Look TarrowSnapshotTransition::lookOf(const Running& layer) const
{
    return layer.farEnd.towardsIdentity(layer.progress->presentedValue());
}

TarrowSnapshotTransition::Placement TarrowSnapshotTransition::placementOf(const Running& layer) const
{
    const Look look = lookOf(layer);
    // The offset is applied before the scale, so it is not scaled itself.
    const QRectF frame = frameIn(layer).translated(look.offset);
    if (look.scale == 1) {
        // Whole device pixels: the picture is copied as it was taken.
        const double ratio = devicePixelRatioF();
        // At ratio 1.5, x = 10.4 is device pixel 15.6, which rounds to 16 and gives 10.67 points.
        const QPointF topLeft(std::round(frame.x() * ratio) / ratio, std::round(frame.y() * ratio) / ratio);
        return {QRectF(topLeft, frame.size()), false};
    }
    // A 200 × 100 frame at (100, 50) with scale 0.9 and a centred anchor keeps (200, 100) fixed
    // and becomes 180 × 90 at (110, 55).
    const QPointF fixed(frame.left() + look.anchor.x() * frame.width(), frame.top() + look.anchor.y() * frame.height());
    const QRectF scaled(fixed + (frame.topLeft() - fixed) * look.scale, frame.size() * look.scale);
    return {scaled, true};
}

QRect TarrowSnapshotTransition::paintedRectOf(const Running& layer) const
{
    const Look look = lookOf(layer);
    // An unseen picture has an empty rectangle, which adds nothing when united with the previous
    // one.
    if (std::clamp(look.opacity, 0.0, 1.0) <= 0 || look.scale <= 0) {
        return {};
    }
    const Placement placement = placementOf(layer);
    // A resampled picture's edge pixels blend into their neighbours.
    const int reach = placement.scaled ? 1 : 0;
    return placement.target.toAlignedRect().adjusted(-reach, -reach, reach, reach).intersected(rect());
}

std::vector<TarrowSnapshotTransition::Layer> TarrowSnapshotTransition::presentedLayers() const
{
    std::vector<Layer> presented;
    for (const auto& layer : layers_) {
        presented.push_back(Layer{frameIn(*layer), lookOf(*layer), layer->arriving != nullptr});
    }
    return presented;
}

void TarrowSnapshotTransition::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Layers are drawn in the order they started, later ones on top.
    for (const auto& layer : layers_) {
        const Look look = lookOf(*layer);
        const double opacity = std::clamp(look.opacity, 0.0, 1.0);
        if (opacity <= 0 || look.scale <= 0) {
            continue;
        }
        const Placement placement = placementOf(*layer);
        if (!event->rect().intersects(placement.target.toAlignedRect())) {
            continue;
        }
        painter.setOpacity(opacity);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, placement.scaled);
        painter.drawPixmap(placement.target, layer->snapshot, QRectF(layer->snapshot.rect()));
    }
}

bool TarrowSnapshotTransition::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        // The layout may have moved the arriving subtrees: every picture is placed afresh.
        for (const auto& layer : layers_) {
            layer->painted = paintedRectOf(*layer);
        }
        update();
    }
    return QWidget::eventFilter(watched, event);
}
