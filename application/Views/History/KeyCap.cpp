/*
 * Paints a label centred on a rounded, outlined cap in the current theme's colours, at a fixed
 * size measured from that label.
 */
#include "Views/History/KeyCap.h"

#include "TarrowKit/App/TarrowEnvironmentObserver.h"
#include "TarrowKit/TarrowPainting.h"
#include "Views/Components/OrvanePanelTypography.h"

#include <QPainter>

#include <cmath>

namespace {

const TarrowFontSpec& labelFont = OrvanePanelTypography::keyCap;

} // namespace

KeyCap::KeyCap(QString label, QWidget* parent) : TarrowEnvironmentView(parent), label_(std::move(label))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    new TarrowEnvironmentObserver(this, [this](const TarrowEnvironmentValues&) { update(); });
}

QSize KeyCap::sizeHint() const
{
    const QFontMetricsF metrics(labelFont.font(TarrowFontDesign::rounded));
    // Rounded up so the text is not clipped: an advance of 41.3 gives 42 + 16 = 58. paintEvent()
    // must draw with this same font.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(label_))) + 16, 26};
}

void KeyCap::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TarrowResolvedTheme theme = environment().theme;
    // Inset by half the pen's width, so the stroke lies wholly inside the widget.
    const QRectF cap = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(theme.subtleStroke, 1));
    painter.setBrush(theme.subtleFill);
    painter.drawPath(tarrowRoundedRect(cap, 7));
    painter.setFont(labelFont.font(TarrowFontDesign::rounded));
    painter.setPen(theme.primaryLabel);
    painter.drawText(rect(), Qt::AlignCenter, label_);
}
