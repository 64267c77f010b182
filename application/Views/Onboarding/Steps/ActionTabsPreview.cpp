#include "Views/Onboarding/Steps/ActionTabsPreview.h"

#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/TarrowPainting.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/Onboarding/Steps/OnboardingActionChoiceCard.h"
#include "Views/Onboarding/Style/OnboardingMotion.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"
#include "Views/Onboarding/Style/OnboardingTypography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double previewPadding = 14;
constexpr double stripInset = 3;
constexpr double tabSpacing = 5;
constexpr double tabVerticalPadding = 8;
constexpr double previewLineHeight = 5;
constexpr double previewLineSpacing = 9;
constexpr double previewLineInset = 12;

const TarrowFontSpec& tabFont(double selected)
{
    return selected > 0.5 ? OnboardingTypography::tabSelected : OnboardingTypography::tab;
}

} // namespace

std::array<double, 3> ActionTabsPreview::lineWidths(OrvaneAction action)
{
    return action == OrvaneAction::translate ? std::array<double, 3>{210, 224, 188}
                                             : std::array<double, 3>{176, 224, 146};
}

ActionTabsPreview::ActionTabsPreview(OrvaneAction selection, TarrowFrameClock& frameClock, QWidget* parent)
    : QWidget(parent), selection_(selection), translation_(frameClock, selection == OrvaneAction::translate ? 1.0 : 0.0)
{
    OrvaneSymbolPaths::registerAll();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    translation_.setOnChange([this](const double&) { update(); });
}

void ActionTabsPreview::setSelection(OrvaneAction selection)
{
    if (selection_ == selection) {
        return;
    }
    selection_ = selection;
    translation_.set(selection == OrvaneAction::translate ? 1.0 : 0.0, OnboardingMotion::feedbackUnlessReduced());
}

QSize ActionTabsPreview::sizeHint() const
{
    const double tab = QFontMetricsF(tabFont(1).font()).height() + 2 * tabVerticalPadding;
    const double strip = tab + 2 * stripInset;
    const double lines = 3 * previewLineHeight + 2 * previewLineSpacing;
    return QSize(300, static_cast<int>(std::ceil(2 * previewPadding + strip + 14 + lines)));
}

void ActionTabsPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds(rect());
    painter.fillPath(tarrowRoundedRect(bounds, 13), withOpacity(OnboardingPalette::primary, 0.045));

    const QRectF inner = bounds.adjusted(previewPadding, previewPadding, -previewPadding, -previewPadding);
    const double tabHeight = QFontMetricsF(tabFont(1).font()).height() + 2 * tabVerticalPadding;
    const QRectF strip(inner.left(), inner.top(), inner.width(), tabHeight + 2 * stripInset);
    painter.fillPath(tarrowRoundedRect(strip, 11), withOpacity(OnboardingPalette::primary, 0.035));

    const double t = translation_.presentedValue();
    const double tabWidth = (strip.width() - 2 * stripInset - tabSpacing) / 2;
    int index = 0;
    for (const OrvaneAction action : {OrvaneAction::summarize, OrvaneAction::translate}) {
        const double selected = action == OrvaneAction::translate ? t : 1 - t;
        const QRectF tab(strip.left() + stripInset + index * (tabWidth + tabSpacing), strip.top() + stripInset,
                         tabWidth, tabHeight);
        painter.fillPath(tarrowRoundedRect(tab, 8), withOpacity(OnboardingPalette::primary, 0.09 * selected));
        const auto content = OnboardingActionChoiceCard::content(action);
        const TarrowFontSpec& font = tabFont(selected);
        const QColor color = mixedColor(OnboardingPalette::tertiary, OnboardingPalette::primary, selected);
        const double glyph = TarrowSymbolImage::glyphSize(font);
        const double textWidth = QFontMetricsF(font.font()).horizontalAdvance(content.title);
        const double left = tab.center().x() - (glyph + 5 + textWidth) / 2;
        TarrowSymbolImage::paint(painter, content.systemImage, QPointF(left + glyph / 2, tab.center().y()), font,
                                 color);
        painter.setFont(font.font());
        painter.setPen(color);
        painter.drawText(QRectF(left + glyph + 5, tab.top(), textWidth + 1, tab.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, content.title);
        ++index;
    }

    const auto summary = lineWidths(OrvaneAction::summarize);
    const auto translation = lineWidths(OrvaneAction::translate);
    const QColor fills[3] = {OnboardingPalette::accent, withOpacity(OnboardingPalette::primary, 0.18),
                             withOpacity(OnboardingPalette::primary, 0.1)};
    double y = strip.bottom() + 14;
    for (int line = 0; line < 3; ++line) {
        const double width =
            std::min(summary[line] + (translation[line] - summary[line]) * t, inner.width() - 2 * previewLineInset);
        painter.fillPath(tarrowRoundedRect(QRectF(inner.left() + previewLineInset, y, width, previewLineHeight),
                                           previewLineHeight / 2),
                         fills[line]);
        y += previewLineHeight + previewLineSpacing;
    }
}
