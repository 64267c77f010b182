/*
 * Stacks a mark, a title and a wrapped body line from top to bottom. One layout function works out
 * the rectangles and the total height from a width and the current environment, and both the
 * height query and the painting go through it, so the reported height fits what is drawn. No
 * result is kept between calls.
 */
#include "TarrowKit/App/Views/TarrowPlaceholderHomeView.h"

#include "TarrowKit/App/Views/TarrowMarkView.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

// Measuring and drawing the body share these flags; with different ones the text could wrap into
// more lines than its rectangle was given.
constexpr int bodyFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;

} // namespace

TarrowPlaceholderHomeView::TarrowPlaceholderHomeView(QWidget* parent) : TarrowEnvironmentView(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

TarrowPlaceholderHomeView::Layout TarrowPlaceholderHomeView::layout(double width) const
{
    const TarrowEnvironmentValues values = environment();
    const TarrowChromeMetrics& metrics = values.metrics;
    const QFontMetricsF titleMetrics(values.typography.placeholderTitle.font());
    const QFontMetricsF bodyMetrics(values.typography.placeholderBody.font());
    Layout result;
    // y runs down the stack: with padding 20, mark 40 and spacing 10 the title starts at 70.
    double y = metrics.placeholderVerticalPadding;
    const double markSize = metrics.placeholderMarkSize;
    result.mark = QRectF((width - markSize) / 2, y, markSize, markSize);
    y += markSize + metrics.placeholderStackSpacing;
    const double titleWidth = std::min(width, titleMetrics.horizontalAdvance(QString::fromUtf8(title)));
    result.title = QRectF((width - titleWidth) / 2, y, titleWidth, titleMetrics.height());
    y += titleMetrics.height() + metrics.placeholderStackSpacing;
    // The height of 10000 only leaves the wrapped text room to grow; just the measured height is
    // used, while the body's rectangle takes the full width.
    const QRectF bodyBounds = bodyMetrics.boundingRect(QRectF(0, 0, width, 10000), bodyFlags, QString::fromUtf8(body));
    result.body = QRectF(0, y, width, bodyBounds.height());
    y += bodyBounds.height() + metrics.placeholderVerticalPadding;
    result.height = y;
    return result;
}

QSize TarrowPlaceholderHomeView::sizeHint() const
{
    const QFontMetricsF bodyMetrics(environment().typography.placeholderBody.font());
    // The ideal width holds the body on one line, rounded up so that a fraction of a point does
    // not force a wrap.
    const int width = static_cast<int>(std::ceil(bodyMetrics.horizontalAdvance(QString::fromUtf8(body))));
    return {width, heightForWidth(width)};
}

int TarrowPlaceholderHomeView::heightForWidth(int width) const
{
    return static_cast<int>(std::ceil(layout(width).height));
}

void TarrowPlaceholderHomeView::paintEvent(QPaintEvent*)
{
    const TarrowEnvironmentValues values = environment();
    const Layout placed = layout(width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    TarrowMarkView::paint(painter, placed.mark, values.metrics.placeholderMarkSize,
                          values.metrics.placeholderMarkStrokeWidth, values.theme.secondaryLabel);
    painter.setFont(values.typography.placeholderTitle.font());
    painter.setPen(values.theme.primaryLabel);
    painter.drawText(placed.title, Qt::AlignCenter, QString::fromUtf8(title));
    painter.setFont(values.typography.placeholderBody.font());
    painter.setPen(values.theme.tertiaryLabel);
    painter.drawText(placed.body, bodyFlags, QString::fromUtf8(body));
}
