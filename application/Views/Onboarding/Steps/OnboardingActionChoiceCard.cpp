#include "Views/Onboarding/Steps/OnboardingActionChoiceCard.h"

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

#include <algorithm>
#include <cmath>

namespace {

const TarrowFontSpec& choiceSymbolFont = OnboardingTypography::headline;
const TarrowFontSpec& choiceTitleFont = OnboardingTypography::headline;
const TarrowFontSpec& choiceCaptionFont = OnboardingTypography::caption;
constexpr double choicePadding = 14;
// Between the symbol row and the title, and between the title and the caption.
constexpr double choiceTitleSpacing = 11;
constexpr double choiceCaptionSpacing = 3;
constexpr double choiceCornerRadius = 12;
constexpr double choiceFocusRingInset = 4;

} // namespace

OnboardingActionChoiceCard::Content OnboardingActionChoiceCard::content(OrvaneAction action)
{
    switch (action) {
    case OrvaneAction::summarize:
        return {"text.alignleft", QStringLiteral("Summary"), QStringLiteral("Find the essential points")};
    case OrvaneAction::translate:
        return {"character.bubble", QStringLiteral("Translation"), QStringLiteral("Translate into your language")};
    }
    return {};
}

OnboardingActionChoiceCard::OnboardingActionChoiceCard(OrvaneAction action, bool isSelected,
                                                       TarrowFrameClock& frameClock, QWidget* parent)
    : TarrowEnvironmentButton(parent), action_(action), selection_(frameClock, isSelected ? 1.0 : 0.0)
{
    OrvaneSymbolPaths::registerAll();
    setText(content(action).title);
    speakSelectionAsChoice();
    setAccessibleSelected(isSelected);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(naturalHeight());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    easeInteraction(frameClock, OnboardingMotion::feedback);
    selection_.setOnChange([this](const double&) { update(); });
}

void OnboardingActionChoiceCard::setSelected(bool selected)
{
    if (isSelected() == selected) {
        return;
    }
    setAccessibleSelected(selected);
    selection_.set(selected ? 1.0 : 0.0, OnboardingMotion::feedbackUnlessReduced());
}

int OnboardingActionChoiceCard::naturalHeight()
{
    const double text = QFontMetricsF(choiceSymbolFont.font()).height() + choiceTitleSpacing
                        + QFontMetricsF(choiceTitleFont.font()).height() + choiceCaptionSpacing
                        + QFontMetricsF(choiceCaptionFont.font()).height();
    return std::max(minimumHeight, static_cast<int>(std::ceil(text + 2 * choicePadding)));
}

QSize OnboardingActionChoiceCard::sizeHint() const
{
    return QSize(150, naturalHeight());
}

void OnboardingActionChoiceCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double selected = selection_.presentedValue();
    const double hover = hoverAmount();
    const QRectF bounds = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    const QPainterPath shape = tarrowRoundedRect(bounds, choiceCornerRadius);

    const QColor idleFill =
        mixedColor(withOpacity(OnboardingPalette::primary, 0.035), OnboardingPalette::raised, hover);
    painter.fillPath(shape, mixedColor(idleFill, withOpacity(OnboardingPalette::accent, 0.11), selected));
    const QColor outline =
        mixedColor(OnboardingPalette::border, withOpacity(OnboardingPalette::accent, 0.72), selected);
    painter.setPen(QPen(outline, 1 + 0.25 * selected));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    if (const double focus = focusAmount(); focus > 0) {
        // Inside the outline with a gap, in the light tone rather than the accent that marks the
        // chosen card: the outline and the ring read as two lines.
        const double inset = choiceFocusRingInset;
        OnboardingFocusRing::paint(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                                   choiceCornerRadius - inset, focus, OnboardingPalette::primary);
    }

    const Content shown = content(action_);
    const QRectF inner = QRectF(rect()).adjusted(choicePadding, choicePadding, -choicePadding, -choicePadding);
    const double glyph = TarrowSymbolImage::glyphSize(choiceSymbolFont);
    const double rowHeight = QFontMetricsF(choiceSymbolFont.font()).height();
    const double rowCentre = inner.top() + rowHeight / 2;
    TarrowSymbolImage::paint(painter, shown.systemImage, QPointF(inner.left() + glyph / 2, rowCentre), choiceSymbolFont,
                             mixedColor(OnboardingPalette::secondary, OnboardingPalette::accent, selected));
    TarrowSymbolImage::paint(painter, isSelected() ? "checkmark.circle.fill" : "circle",
                             QPointF(inner.right() - glyph / 2, rowCentre), choiceSymbolFont,
                             mixedColor(OnboardingPalette::tertiary, OnboardingPalette::accent, selected));

    const QFontMetricsF titleMetrics(choiceTitleFont.font());
    const QFontMetricsF captionMetrics(choiceCaptionFont.font());
    const double titleTop = inner.top() + rowHeight + choiceTitleSpacing;
    painter.setFont(choiceTitleFont.font());
    painter.setPen(OnboardingPalette::primary);
    painter.drawText(QRectF(inner.left(), titleTop, inner.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignTop,
                     shown.title);
    painter.setFont(choiceCaptionFont.font());
    painter.setPen(OnboardingPalette::tertiary);
    const double captionTop = titleTop + titleMetrics.height() + choiceCaptionSpacing;
    painter.drawText(QRectF(inner.left(), captionTop, inner.width(), captionMetrics.height()),
                     Qt::AlignLeft | Qt::AlignTop,
                     captionMetrics.elidedText(shown.caption, Qt::ElideRight, inner.width()));
}
