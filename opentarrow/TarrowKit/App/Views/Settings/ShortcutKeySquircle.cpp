/*
 * Measures and paints one key cap. capSize() derives the cap from the symbol and the metrics,
 * sizeHint() adds the bleed, and capRect() centres the cap in whatever size the widget has.
 * Painting starts from that rectangle, so fill, outline and symbol stay aligned.
 */
#include "TarrowKit/App/Views/Settings/ShortcutKeySquircle.h"

#include "TarrowKit/TarrowPainting.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

ShortcutKeySquircle::ShortcutKeySquircle(std::string symbol, QWidget* parent)
    : TarrowEnvironmentView(parent), symbol_(std::move(symbol))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSizeF ShortcutKeySquircle::capSize() const
{
    const TarrowEnvironmentValues values = environment();
    const QFontMetricsF metrics(values.typography.settingsRowTitle.font(values.fontDesign));
    const QString text = QString::fromStdString(symbol_);
    // An empty symbol counts as zero wide and still gets a cap of the minimum size. With a minimum
    // of 22, a text of 17.3 is rounded to 18 and the cap stays 22; a text of 30.2 makes it 31.
    const double textWidth = text.isEmpty() ? 0 : std::ceil(metrics.horizontalAdvance(text));
    return {std::max(values.metrics.shortcutKeyCapMinWidth, textWidth),
            std::max(values.metrics.shortcutKeyCapMinHeight, std::ceil(metrics.height()))};
}

QRectF ShortcutKeySquircle::capRect() const
{
    const QSizeF cap = capSize();
    return {(width() - cap.width()) / 2, (height() - cap.height()) / 2, cap.width(), cap.height()};
}

QSize ShortcutKeySquircle::sizeHint() const
{
    // The cap is rounded up before the bleed is added, so both sides keep at least the full bleed:
    // a width of 22.5 gives 23 + 2 = 25, and capRect() then starts at 1.25.
    const QSizeF cap = capSize();
    return {static_cast<int>(std::ceil(cap.width())) + 2 * bleed,
            static_cast<int>(std::ceil(cap.height())) + 2 * bleed};
}

void ShortcutKeySquircle::paintEvent(QPaintEvent*)
{
    const TarrowEnvironmentValues values = environment();
    const TarrowChromeMetrics& metrics = values.metrics;
    const QRectF cap = capRect();
    const QPainterPath shape = tarrowRoundedRect(cap, metrics.shortcutKeyCapCornerRadius);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // As with the outline and the symbol below, the metric scales the theme colour's alpha, so a
    // translucent theme colour stays translucent.
    QColor fill = values.theme.subtleFill;
    fill.setAlphaF(fill.alphaF() * static_cast<float>(metrics.shortcutKeyCapFillOpacity));
    painter.fillPath(shape, fill);
    QColor stroke = values.theme.subtleStroke;
    stroke.setAlphaF(stroke.alphaF() * static_cast<float>(metrics.shortcutKeyCapStrokeOpacity));
    QPen pen(stroke, metrics.shortcutKeyCapStrokeWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    // Stroked after the fill, so the outline's inner half lies over it. Half the stroke width
    // falls outside the cap, so a bleed of 1 has room for strokes up to 2 wide.
    painter.strokePath(shape, pen);
    QColor text = values.theme.primaryLabel;
    text.setAlphaF(text.alphaF() * static_cast<float>(metrics.shortcutKeyCapLabelOpacity));
    painter.setPen(text);
    painter.setFont(values.typography.settingsRowTitle.font(values.fontDesign));
    painter.drawText(cap, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(symbol_));
}
