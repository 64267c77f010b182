#include "Views/Updates/UpdateDismissButton.h"

#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/TarrowPainting.h"
#include "Views/Components/OrvanePanelTypography.h"
#include "Views/Updates/UpdatePromptMotion.h"

#include <QPainter>
#include <QPainterPath>

UpdateDismissButton::UpdateDismissButton(std::function<void()> action, TarrowFrameClock& frameClock, QWidget* parent)
    : TarrowEnvironmentButton(parent), hover_(frameClock, 0.0)
{
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Remind me later"));
    setAccessibleName(QStringLiteral("Remind me later"));
    setAction(std::move(action));
    hover_.setOnChange([this](const double&) { update(); });
}

void UpdateDismissButton::hoverChanged()
{
    hover_.set(isHovering() ? 1.0 : 0.0, UpdatePromptMotion::hover);
}

bool UpdateDismissButton::hitButton(const QPoint& position) const
{
    const QPointF offset = QPointF(position) - QRectF(rect()).center();
    return offset.x() * offset.x() + offset.y() * offset.y() <= side * side / 4;
}

void UpdateDismissButton::paintEvent(QPaintEvent*)
{
    const TarrowEnvironmentValues values = environment();
    const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (const double hover = hover_.presentedValue(); hover > 0) {
        QPainterPath disc;
        disc.addEllipse(circle);
        painter.fillPath(disc, withOpacity(values.theme.subtleFill, hover));
    }
    TarrowSymbolImage::paint(painter, "xmark", circle.center(), OrvanePanelTypography::updateDismissGlyph,
                             values.theme.secondaryLabel);
    QPainterPath outline;
    outline.addEllipse(circle.adjusted(1, 1, -1, -1));
    paintFocusOutline(painter, outline);
}
