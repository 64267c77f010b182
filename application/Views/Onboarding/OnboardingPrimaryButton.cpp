#include "Views/Onboarding/OnboardingPrimaryButton.h"

#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/TarrowPainting.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/Onboarding/OnboardingMotion.h"
#include "Views/Onboarding/OnboardingPalette.h"
#include "Views/Onboarding/OnboardingTypography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

const TarrowFontSpec& titleFont = OnboardingTypography::headline;
constexpr double padding = 22;
constexpr double imageSpacing = 8;
constexpr double cornerRadius = 10;

} // namespace

OnboardingPrimaryButton::OnboardingPrimaryButton(QString title, std::optional<std::string> systemImage,
                                                 TarrowFrameClock& frameClock, QWidget* parent)
    : QAbstractButton(parent), systemImage_(std::move(systemImage)), hover_(frameClock, 0.0), press_(frameClock, 0.0)
{
    OrvaneSymbolPaths::registerAll();
    setText(title);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    hover_.setOnChange([this](const double&) { update(); });
    press_.setOnChange([this](const double&) { update(); });
    connect(this, &QAbstractButton::pressed, this, [this] { press_.set(1, OnboardingMotion::feedbackUnlessReduced()); });
    connect(this, &QAbstractButton::released, this, [this] { press_.set(0, OnboardingMotion::feedbackUnlessReduced()); });
}

void OnboardingPrimaryButton::setLabel(QString title, std::optional<std::string> systemImage)
{
    if (text() == title && systemImage_ == systemImage) {
        return;
    }
    systemImage_ = std::move(systemImage);
    setText(title);
    updateGeometry();
    update();
}

QSize OnboardingPrimaryButton::sizeHint() const
{
    const QFontMetricsF metrics(titleFont.font());
    double content = metrics.horizontalAdvance(text());
    if (systemImage_) {
        content += imageSpacing + TarrowSymbolImage::glyphSize(titleFont);
    }
    const double width = std::max(142.0, content + 2 * padding);
    return QSize(static_cast<int>(std::ceil(width)) + 2 * ringRoom, 42 + 2 * ringRoom);
}

QRectF OnboardingPrimaryButton::shape() const
{
    return QRectF(rect()).adjusted(ringRoom, ringRoom, -ringRoom, -ringRoom);
}

bool OnboardingPrimaryButton::hitButton(const QPoint& position) const
{
    return shape().contains(position);
}

void OnboardingPrimaryButton::updateHover()
{
    hover_.set(pointerInside_ && isEnabled() ? 1.0 : 0.0, OnboardingMotion::feedbackUnlessReduced());
}

void OnboardingPrimaryButton::enterEvent(QEnterEvent* event)
{
    pointerInside_ = true;
    updateHover();
    QAbstractButton::enterEvent(event);
}

void OnboardingPrimaryButton::leaveEvent(QEvent* event)
{
    pointerInside_ = false;
    updateHover();
    QAbstractButton::leaveEvent(event);
}

void OnboardingPrimaryButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        updateHover();
    }
    QAbstractButton::changeEvent(event);
}

void OnboardingPrimaryButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF button = shape();
    if (hasFocus()) {
        painter.setPen(QPen(withOpacity(OnboardingPalette::primary, 0.85), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tarrowRoundedRect(button.adjusted(-3, -3, 3, 3), cornerRadius + 1));
    }
    const double scale = 1 - 0.025 * press_.presentedValue();
    painter.translate(button.center());
    painter.scale(scale, scale);
    painter.translate(-button.center());

    const QColor fill = isEnabled()
        ? mixedColor(OnboardingPalette::accent, OnboardingPalette::accentHover, hover_.presentedValue())
        : withOpacity(OnboardingPalette::accent, 0.32);
    painter.fillPath(tarrowRoundedRect(button, cornerRadius), fill);

    const QColor foreground = withOpacity(OnboardingPalette::canvas, isEnabled() ? 1 : 0.58);
    const QFontMetricsF metrics(titleFont.font());
    const double textWidth = metrics.horizontalAdvance(text());
    const double imageWidth = systemImage_ ? imageSpacing + TarrowSymbolImage::glyphSize(titleFont) : 0;
    const double left = button.center().x() - (textWidth + imageWidth) / 2;
    painter.setFont(titleFont.font());
    painter.setPen(foreground);
    painter.drawText(QRectF(left, button.top(), textWidth + 1, button.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (systemImage_) {
        const double glyph = TarrowSymbolImage::glyphSize(titleFont);
        TarrowSymbolImage::paint(painter, *systemImage_, QPointF(left + textWidth + imageSpacing + glyph / 2, button.center().y()),
                                 titleFont, foreground);
    }
}
