/*
 * Builds the welcome page as one centred column and passes its two choices on to the caller. The
 * widgets are created first, then the clicks are tied to onBegin and onSkip, and last the layout
 * stacks everything with gaps that can shrink. Painting is split: the page draws the mark's glow
 * in its own paintEvent, and its child widgets then paint on top.
 */
#include "Views/Onboarding/Steps/WelcomeOnboardingStep.h"

#include "Views/Onboarding/Controls/DoubleCopyKeycaps.h"
#include "Views/Onboarding/Controls/OnboardingPlainButton.h"
#include "Views/Onboarding/Controls/OnboardingPrimaryButton.h"
#include "Views/Onboarding/Controls/OnboardingSpacedText.h"
#include "Views/Onboarding/Steps/OnboardingStepLayout.h"
#include "Views/Onboarding/Steps/OrvaneHeroMark.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"
#include "Views/Onboarding/Style/OnboardingTypography.h"
#include "Views/OrvaneViewContext.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Centred lines of `text`, `lineSpacing` points apart beyond the font's own.
QLabel* welcomeText(const QString& text, const QFont& font, const QColor& color, QWidget* parent, int lineSpacing = 0)
{
    auto* label = new QLabel(parent);
    if (lineSpacing > 0) {
        setOnboardingSpacedText(*label, text, lineSpacing, Qt::AlignHCenter);
    } else {
        // Plain text keeps the title's newline as a line break; as rich text it would collapse
        // into a space.
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        label->setAlignment(Qt::AlignHCenter);
    }
    label->setFont(font);
    QPalette own = label->palette();
    own.setColor(QPalette::WindowText, color);
    label->setPalette(own);
    return label;
}

} // namespace

// title_ and explanation_ start as null because welcomeText makes them in the body, where the
// title's adjusted font is available.
WelcomeOnboardingStep::WelcomeOnboardingStep(const OrvaneViewContext& context, std::function<void()> onBegin,
                                             std::function<void()> onSkip, QWidget* parent)
    : OnboardingStepView(parent), heroMark_(new OrvaneHeroMark(84, this)), title_(nullptr), explanation_(nullptr),
      keycaps_(new DoubleCopyKeycaps(context.clock, context.frameClock, {}, this)),
      begin_(new OnboardingPrimaryButton(QStringLiteral("Begin setup"), "arrow.right", context.frameClock, this)),
      skip_(new OnboardingPlainButton(QStringLiteral("Set up later"), context.frameClock, this))
{
    QFont titleFont = OnboardingTypography::welcomeTitle.font();
    // Pulls the letters 1.05 pixels closer together, on a local copy so that the shared type spec
    // stays unchanged.
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -1.05);
    title_ = welcomeText(QStringLiteral("Summarize and translate\nwithout leaving your flow."), titleFont,
                         OnboardingPalette::primary, this);
    explanation_ =
        welcomeText(QStringLiteral("Select text in any app and press Ctrl+C twice.\n"
                                   "Your result appears in the panel at the top of the screen."),
                    OnboardingTypography::lead.font(), OnboardingPalette::secondary, this, explanationLineSpacing);

    // The lambda owns the callback, which may be empty; a click then does nothing.
    connect(begin_, &QAbstractButton::clicked, this, [onBegin = std::move(onBegin)] {
        if (onBegin) {
            onBegin();
        }
    });
    connect(skip_, &QAbstractButton::clicked, this, [onSkip = std::move(onSkip)] {
        if (onSkip) {
            onSkip();
        }
    });

    // Both buttons keep room for their focus rings around them.
    const int ring = OnboardingPrimaryButton::ringRoom;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // This stretch and its twin at the end share the spare height equally, which keeps the column
    // centred.
    layout->addStretch(1);
    layout->addWidget(heroMark_, 0, Qt::AlignHCenter);
    // The spacings give way, not the texts, where the desktop's font makes the texts taller.
    addYieldingSpacing(layout, 26);
    layout->addWidget(title_, 0, Qt::AlignHCenter);
    addYieldingSpacing(layout, 12);
    layout->addWidget(explanation_, 0, Qt::AlignHCenter);
    addYieldingSpacing(layout, 26);
    layout->addWidget(keycaps_, 0, Qt::AlignHCenter);
    // The button's ring room already adds to the visible gap, so it is taken off here. If the room
    // were 4, a spacing of 20 plus those 4 would give 24.
    addYieldingSpacing(layout, 24 - ring);
    layout->addWidget(begin_, 0, Qt::AlignHCenter);
    // The ring room below the first button and the top padding of the second both count towards
    // the 13, so both are subtracted.
    addYieldingSpacing(layout, 13 - ring - OnboardingPlainButton::padding.top());
    layout->addWidget(skip_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    readFirst(explanation_);
    readFirst(title_);
}

QWidget* WelcomeOnboardingStep::firstFocus() const
{
    return begin_;
}

// Returns the same button as firstFocus, so the page's first focus and its default action
// coincide.
QAbstractButton* WelcomeOnboardingStep::defaultButton() const
{
    return begin_;
}

// The glow is drawn here because a child widget's painting is clipped to its own rectangle. A
// painter on this page has the coordinates paintGlow expects, since the page is the mark's parent.
void WelcomeOnboardingStep::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    heroMark_->paintGlow(painter);
}
