/*
 * Draws a single key cap whose width follows its text and whose height is fixed.
 */
#include "Views/Onboarding/Controls/OnboardingShortcutKey.h"

#include "TarrowKit/TarrowPainting.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"
#include "Views/Onboarding/Style/OnboardingTypography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

const TarrowFontSpec& shortcutKeyFont = OnboardingTypography::keyCap;

} // namespace

OnboardingShortcutKey::OnboardingShortcutKey(QString symbol, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize OnboardingShortcutKey::sizeHint() const
{
    const double text = QFontMetricsF(shortcutKeyFont.font()).horizontalAdvance(symbol_);
    // A single character gets no padding, since the minimum width leaves room around it: 20 wide
    // still gives 46. A word 30 wide gives 30 + 34 = 64. size() counts UTF-16 units, so a symbol
    // made of two of them is padded like a word.
    const double padding = symbol_.size() > 1 ? 2 * wordPadding : 0;
    return QSize(std::max(minimumWidth, static_cast<int>(std::ceil(text + padding))), minimumHeight);
}

void OnboardingShortcutKey::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moved in by half the outline's width, so the line is not cut off at the widget's edge.
    const QPainterPath shape = tarrowRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10);
    painter.fillPath(shape, OnboardingPalette::raised);
    painter.setPen(QPen(OnboardingPalette::border, 1));
    painter.drawPath(shape);
    painter.setFont(shortcutKeyFont.font());
    painter.setPen(OnboardingPalette::primary);
    painter.drawText(QRectF(rect()), Qt::AlignCenter, symbol_);
}
