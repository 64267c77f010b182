/*
 * Draws a filled button inside a margin kept free for its focus ring. Painting and hit testing
 * work from shape(), the widget less ringRoom on each side, and sizeHint() adds the same room
 * back, so the three must change together. The base class supplies the hover, press and focus
 * amounts, eased on the frame clock, and each paint reads them afresh.
 */
#include "Views/Onboarding/Controls/OnboardingPrimaryButton.h"

#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/TarrowPainting.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/Onboarding/Style/OnboardingMotion.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"
#include "Views/Onboarding/Style/OnboardingTypography.h"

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
    : TarrowEnvironmentButton(parent), systemImage_(std::move(systemImage))
{
    OrvaneSymbolPaths::registerAll();
    setText(title);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    easeInteraction(frameClock, OnboardingMotion::feedback);
}

void OnboardingPrimaryButton::setLabel(QString title, std::optional<std::string> systemImage)
{
    if (text() == title && systemImage_ == systemImage) {
        return;
    }
    systemImage_ = std::move(systemImage);
    setText(title);
    // setText() does nothing for an unchanged title, so a change of symbol alone relies on these
    // two calls for its new size and repaint.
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
    // A title 100 wide with a glyph of 14 needs 100 + 8 + 14 + 44 = 166, or 174 with the ring's
    // room. A short title stops at 142, or 150 with the room.
    const double width = std::max(142.0, content + 2 * padding);
    return QSize(static_cast<int>(std::ceil(width)) + 2 * ringRoom, 42 + 2 * ringRoom);
}

QRectF OnboardingPrimaryButton::shape() const
{
    return QRectF(rect()).adjusted(ringRoom, ringRoom, -ringRoom, -ringRoom);
}

// The room around the shape belongs to the ring and takes no clicks.
bool OnboardingPrimaryButton::hitButton(const QPoint& position) const
{
    return shape().contains(position);
}

void OnboardingPrimaryButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF button = shape();
    if (const double focus = focusAmount(); focus > 0) {
        // The line is 2 wide and centred 3 outside the shape, so it covers 2 to 4 and just fits in
        // ringRoom. Drawn before the scaling below, it keeps its size while the button shrinks.
        painter.setPen(QPen(withOpacity(OnboardingPalette::primary, 0.85 * focus), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tarrowRoundedRect(button.adjusted(-3, -3, 3, 3), cornerRadius + 1));
    }
    // A full press gives 0.975, so a shape 142 wide shows at 138.45. The two translations keep its
    // centre in place.
    const double scale = 1 - 0.025 * pressAmount();
    painter.translate(button.center());
    painter.scale(scale, scale);
    painter.translate(-button.center());

    // Disabled, the fill leaves out the hover amount, so the pointer changes nothing.
    const QColor fill = isEnabled()
                            ? mixedColor(OnboardingPalette::accent, OnboardingPalette::accentHover, hoverAmount())
                            : withOpacity(OnboardingPalette::accent, 0.32);
    painter.fillPath(tarrowRoundedRect(button, cornerRadius), fill);

    const QColor foreground = withOpacity(OnboardingPalette::canvas, isEnabled() ? 1 : 0.58);
    const QFontMetricsF metrics(titleFont.font());
    const double textWidth = metrics.horizontalAdvance(text());
    const double imageWidth = systemImage_ ? imageSpacing + TarrowSymbolImage::glyphSize(titleFont) : 0;
    // Title, gap and glyph are centred as one block; imageWidth already includes the gap.
    const double left = button.center().x() - (textWidth + imageWidth) / 2;
    painter.setFont(titleFont.font());
    painter.setPen(foreground);
    painter.drawText(QRectF(left, button.top(), textWidth + 1, button.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
    if (systemImage_) {
        const double glyph = TarrowSymbolImage::glyphSize(titleFont);
        TarrowSymbolImage::paint(painter, *systemImage_,
                                 QPointF(left + textWidth + imageSpacing + glyph / 2, button.center().y()), titleFont,
                                 foreground);
    }
}
