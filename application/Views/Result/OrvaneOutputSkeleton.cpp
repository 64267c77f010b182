#include "Views/Result/OrvaneOutputSkeleton.h"

#include "TarrowAnimation/TarrowFrameClock.h"
#include "TarrowAnimation/TarrowMotionPreference.h"
#include "TarrowKit/TarrowPainting.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr std::array<double, 6> barFractions{0.78, 0.96, 0.86, 0.92, 0.74, 0.54};
constexpr double barHeight = 7;
constexpr double rowSpacing = 9;
constexpr double paragraphGap = 7; // an empty row between the two paragraphs
constexpr double barsHorizontalPadding = 2;
constexpr double topPadding = 10;

QPainterPath barsPath(double width, QPointF origin)
{
    QPainterPath path;
    double y = origin.y();
    const auto widths = OrvaneOutputSkeleton::barWidths(width);
    for (std::size_t row = 0; row < widths.size(); ++row) {
        if (row == 3) {
            y += paragraphGap + rowSpacing;
        }
        path.addPath(tarrowRoundedRect(QRectF(origin.x(), y, widths[row], barHeight), barHeight / 2));
        y += barHeight + rowSpacing;
    }
    return path;
}

} // namespace

OrvaneOutputSkeleton::OrvaneOutputSkeleton(const OrvaneViewContext& context, OrvaneAction action, QWidget* parent)
    : TarrowEnvironmentView(parent), context_(context), action_(action), renders_(this, [this] { render(); })
{
    OrvaneAccessibleView::installFactory();
    setMaximumHeight(largestHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Observers hear the new value before it is stored: only schedule the render.
    motionSubscription_ =
        TarrowMotionPreference::shared().reduceMotion.observe([this](const bool&) { renders_.schedule(); });
}

OrvaneOutputSkeleton::~OrvaneOutputSkeleton() = default;

void OrvaneOutputSkeleton::setAction(OrvaneAction action)
{
    action_ = action;
    OrvaneAccessibleView::notifyNameChanged(this);
}

std::array<double, 6> OrvaneOutputSkeleton::barWidths(double width)
{
    std::array<double, 6> widths{};
    std::ranges::transform(barFractions, widths.begin(),
                           [width](double fraction) { return std::max(44.0, fraction * width); });
    return widths;
}

double OrvaneOutputSkeleton::highlightWidth(double width)
{
    return std::max(72.0, 0.34 * width);
}

double OrvaneOutputSkeleton::highlightOffset(double width, Date date)
{
    double phase = std::fmod(date.secondsSinceReferenceDate(), sweepPeriod);
    if (phase < 0) {
        phase += sweepPeriod;
    }
    const double highlight = highlightWidth(width);
    return phase / sweepPeriod * (highlight + width) - highlight;
}

QString OrvaneOutputSkeleton::accessibleName() const
{
    const QString verb =
        action_ == OrvaneAction::summarize ? QStringLiteral("Summarizing") : QStringLiteral("Translating");
    return verb + QStringLiteral(" selected text");
}

void OrvaneOutputSkeleton::render()
{
    const bool wantsFrames = shown_ && !TarrowMotionPreference::shared().reduceMotion();
    if (wantsFrames && !animating_) {
        animating_ = true;
        frames_ = context_.frameClock.requestFrames([this](Clock::Instant now) { return onFrame(now); },
                                                    int(maximumPaintsPerSecond));
    } else if (!wantsFrames && animating_) {
        animating_ = false;
        frames_.cancel();
    }
    update();
}

bool OrvaneOutputSkeleton::onFrame(Clock::Instant)
{
    // Only the bars where the highlight was and where it is now change: the rows between the
    // bars stay as they are, and a region of short rows is cheap to compose and send.
    const QRect band = highlightBand();
    update(barRows().intersected(band.united(lastBand_)));
    lastBand_ = band;
    return true;
}

QRegion OrvaneOutputSkeleton::barRows() const
{
    // A point of margin above and below each bar for its antialiased edge.
    QRegion rows;
    const QRect stack = sweptRect();
    double y = topPadding + (height() - topPadding - stackHeight) / 2;
    for (std::size_t row = 0; row < barFractions.size(); ++row) {
        if (row == 3) {
            y += paragraphGap + rowSpacing;
        }
        rows += QRectF(0, y - 1, width(), barHeight + 2).toAlignedRect().intersected(stack);
        y += barHeight + rowSpacing;
    }
    return rows;
}

void OrvaneOutputSkeleton::paintEvent(QPaintEvent*)
{
    ++paintCount_;
    const auto theme = environment().theme;
    QPainter painter(this);
    const double barAreaWidth = width() - 2 * barsHorizontalPadding;
    if (!animating_) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(barsPath(barAreaWidth, {barsHorizontalPadding, topPadding}),
                         withOpacity(theme.subtleFill, 0.72));
        return;
    }
    const double top = topPadding + (height() - topPadding - stackHeight) / 2;
    const QRect stack = sweptRect();
    // The bars and their mask change only with the size and the theme: drawn once, then only
    // the highlight is composed on every paint.
    const double ratio = devicePixelRatioF();
    if (cachedSize_ != size() || cachedFill_ != theme.subtleFill || cachedRatio_ != ratio) {
        cachedSize_ = size();
        cachedFill_ = theme.subtleFill;
        cachedRatio_ = ratio;
        const QPainterPath bars = barsPath(barAreaWidth, {barsHorizontalPadding, top - stack.top()});
        const QSize pixels = (QSizeF(stack.size()) * ratio).toSize();
        bars_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        bars_.setDevicePixelRatio(ratio);
        bars_.fill(Qt::transparent);
        mask_ = bars_;
        QPainter barPainter(&bars_);
        barPainter.setRenderHint(QPainter::Antialiasing);
        barPainter.fillPath(bars, withOpacity(theme.subtleFill, 0.68));
        QPainter maskPainter(&mask_);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        maskPainter.fillPath(bars, Qt::white);
    }
    const double highlight = highlightWidth(barAreaWidth);
    const double left = barsHorizontalPadding + highlightOffset(barAreaWidth, context_.currentDate());
    const QRect band = QRectF(left, stack.top(), highlight, stack.height()).toAlignedRect().intersected(stack);
    QColor clear = theme.primaryLabel;
    clear.setAlphaF(0);
    // One bar's rows at a time: Qt's raster engine splits an image or a fill of 96 rows or
    // more over its pooled threads, which would wake them on every frame of the sweep.
    for (const QRect& row : barRows()) {
        const QRectF source(QPointF(row.topLeft() - stack.topLeft()) * ratio, QSizeF(row.size()) * ratio);
        painter.drawImage(row.topLeft(), bars_, source);
        const QRect lit = row.intersected(band);
        if (lit.isEmpty()) {
            continue;
        }
        QImage glow((QSizeF(lit.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        glow.setDevicePixelRatio(ratio);
        glow.fill(Qt::transparent);
        {
            QPainter glowPainter(&glow);
            QLinearGradient gradient(left - lit.left(), 0, left - lit.left() + highlight, 0);
            gradient.setColorAt(0, clear);
            gradient.setColorAt(0.5, withOpacity(theme.primaryLabel, 0.11));
            gradient.setColorAt(1, clear);
            glowPainter.fillRect(QRect(QPoint(), lit.size()), gradient);
            glowPainter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            glowPainter.drawImage(QPoint(), mask_,
                                  QRectF(QPointF(lit.topLeft() - stack.topLeft()) * ratio, QSizeF(lit.size()) * ratio));
        }
        painter.drawImage(lit.topLeft(), glow);
    }
}

QRect OrvaneOutputSkeleton::highlightBand() const
{
    const double barAreaWidth = width() - 2 * barsHorizontalPadding;
    const double left = barsHorizontalPadding + highlightOffset(barAreaWidth, context_.currentDate());
    const QRect stack = sweptRect();
    return QRectF(left - 1, stack.top(), highlightWidth(barAreaWidth) + 2, stack.height())
        .toAlignedRect()
        .intersected(stack);
}

QRect OrvaneOutputSkeleton::sweptRect() const
{
    const double top = topPadding + (height() - topPadding - stackHeight) / 2;
    return QRectF(0, top, width(), stackHeight).toAlignedRect();
}

void OrvaneOutputSkeleton::showEvent(QShowEvent* event)
{
    TarrowEnvironmentView::showEvent(event);
    shown_ = true;
    renders_.renderNow();
}

void OrvaneOutputSkeleton::hideEvent(QHideEvent* event)
{
    TarrowEnvironmentView::hideEvent(event);
    shown_ = false;
    renders_.renderNow();
}
