/*
 * Draws a capsule button whose pressed look follows one animated number, press_. The pressed and
 * released signals set its target to 1 and 0, each change it reports asks for a repaint, and
 * paintEvent turns the presented value into a scale and an opacity. Measuring and drawing use the
 * same font, so the width asked for suits the title as painted.
 */
#include "Views/Updates/UpdatePrimaryButton.h"

#include "TarrowKit/TarrowPainting.h"
#include "Views/Components/OrvanePanelTypography.h"
#include "Views/Components/OrvaneSystemColors.h"
#include "Views/Updates/UpdatePromptMotion.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr double updatePrimaryHeight = 27;
constexpr double updatePrimaryPadding = 12;
constexpr double updatePrimaryPressedScale = 0.96;
constexpr double updatePrimaryPressedOpacity = 0.78;

QFont updatePrimaryFont()
{
    return OrvanePanelTypography::updateButtonTitle.font();
}

} // namespace

UpdatePrimaryButton::UpdatePrimaryButton(const QString& title, std::function<void()> action,
                                         TarrowFrameClock& frameClock, QWidget* parent)
    : TarrowEnvironmentButton(parent), press_(frameClock, 0.0)
{
    setText(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAction(std::move(action));
    press_.setOnChange([this](const double&) { update(); });
    connect(this, &QAbstractButton::pressed, this, [this] { press_.set(1.0, UpdatePromptMotion::press); });
    connect(this, &QAbstractButton::released, this, [this] { press_.set(0.0, UpdatePromptMotion::press); });
}

QColor UpdatePrimaryButton::titleColor(const QColor& accent)
{
    return OrvaneSystemColors::usesLightAccentForeground(accent) ? QColor(Qt::white) : QColor(Qt::black);
}

QSize UpdatePrimaryButton::sizeHint() const
{
    // Rounded up, because dropping the fraction could leave the title short of room: a title 80.3
    // wide plus 24 of padding asks for 105.
    const double titleWidth = QFontMetricsF(updatePrimaryFont()).horizontalAdvance(text());
    return {static_cast<int>(std::ceil(titleWidth + 2 * updatePrimaryPadding)), static_cast<int>(updatePrimaryHeight)};
}

void UpdatePrimaryButton::paintEvent(QPaintEvent*)
{
    const QColor accent = environment().theme.accent;
    const double press = press_.presentedValue();
    const QRectF bounds(rect());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scale and opacity both run linearly with press: at 0.5 the scale is 0.98 and the opacity
    // 0.89.
    const double scale = 1 - (1 - updatePrimaryPressedScale) * press;
    // Moving the centre to the origin and back makes the button shrink towards its middle, not its
    // top-left corner.
    painter.translate(bounds.center());
    painter.scale(scale, scale);
    painter.translate(-bounds.center());
    const QPainterPath capsule = tarrowRoundedRect(bounds, bounds.height() / 2);
    painter.fillPath(capsule, withOpacity(accent, 1 - (1 - updatePrimaryPressedOpacity) * press));
    painter.setFont(updatePrimaryFont());
    painter.setPen(titleColor(accent));
    painter.drawText(bounds, Qt::AlignCenter | Qt::TextSingleLine, text());
    // The inset of 1 and the radius smaller by 1 keep the outline parallel to the capsule's edge.
    paintFocusOutline(painter, tarrowRoundedRect(bounds.adjusted(1, 1, -1, -1), bounds.height() / 2 - 1));
}
