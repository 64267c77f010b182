/*
 * Draws a text button with an optional symbol in front of its title. Hover drives two things at
 * once, the faint fill behind and the shift of the text colour, so they ease together. The base
 * class supplies the hover and focus amounts on the given frame clock. sizeHint() and the painting
 * add up the same title, glyph and spacing, so a change to one belongs in the other.
 */
#include "Views/Onboarding/Controls/OnboardingSecondaryButton.h"

#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/TarrowPainting.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/Onboarding/Controls/OnboardingFocusRing.h"
#include "Views/Onboarding/Style/OnboardingMotion.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"
#include "Views/Onboarding/Style/OnboardingTypography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

const TarrowFontSpec& secondaryTitleFont = OnboardingTypography::control;
constexpr double secondaryPadding = 13;
constexpr double secondarySymbolSpacing = 7;

} // namespace

OnboardingSecondaryButton::OnboardingSecondaryButton(QString title, std::optional<std::string> systemImage,
                                                     TarrowFrameClock& frameClock, QWidget* parent)
    : TarrowEnvironmentButton(parent), systemImage_(std::move(systemImage))
{
    OrvaneSymbolPaths::registerAll();
    setText(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    easeInteraction(frameClock, OnboardingMotion::feedback);
}

QSize OnboardingSecondaryButton::sizeHint() const
{
    double content = QFontMetricsF(secondaryTitleFont.font()).horizontalAdvance(text());
    if (systemImage_) {
        content += TarrowSymbolImage::glyphSize(secondaryTitleFont) + secondarySymbolSpacing;
    }
    // A title 40.3 wide with a glyph of 14 gives 40.3 + 14 + 7 + 26 = 87.3, rounded up to 88. The
    // height does not depend on the font.
    return QSize(static_cast<int>(std::ceil(content + 2 * secondaryPadding)), 36);
}

void OnboardingSecondaryButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double hover = hoverAmount();
    const QRectF bounds(rect());
    // Half hovered, the fill has an opacity of 0.0275; at rest nothing is painted behind the
    // title.
    if (hover > 0) {
        painter.fillPath(tarrowRoundedRect(bounds, 9), withOpacity(OnboardingPalette::primary, 0.055 * hover));
    }
    if (const double focus = focusAmount(); focus > 0) {
        // Fill and ring get the same bounds and radius, so their corners match. Both come before
        // the symbol and title, which lie on top.
        OnboardingFocusRing::paint(painter, bounds, 9, focus);
    }
    const QColor foreground = mixedColor(OnboardingPalette::secondary, OnboardingPalette::primary, hover);
    const QFontMetricsF metrics(secondaryTitleFont.font());
    const double textWidth = metrics.horizontalAdvance(text());
    // Without a symbol both widths are 0, and the title is centred alone.
    const double glyph = systemImage_ ? TarrowSymbolImage::glyphSize(secondaryTitleFont) : 0;
    const double symbolWidth = systemImage_ ? glyph + secondarySymbolSpacing : 0;
    double x = bounds.center().x() - (textWidth + symbolWidth) / 2;
    if (systemImage_) {
        // The symbol is placed by its centre, hence half a glyph beyond the left edge of the
        // block.
        TarrowSymbolImage::paint(painter, *systemImage_, QPointF(x + glyph / 2, bounds.center().y()),
                                 secondaryTitleFont, foreground);
        // Past the glyph and its spacing, to where the title starts.
        x += symbolWidth;
    }
    painter.setFont(secondaryTitleFont.font());
    painter.setPen(foreground);
    // The extra point leaves slack for rounding, so the end of the title is not cut off.
    painter.drawText(QRectF(x, 0, textWidth + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}
