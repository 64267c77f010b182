/*
 * Lays out the AI step as two columns, a fixed-width header and the connection panel, and leaves
 * the choice and storage of a connection to the panel.
 */
#include "Views/Onboarding/Steps/AIOnboardingStep.h"

#include "DesignSystem/Loading/OrvaneStarSymbols.h"
#include "Views/Onboarding/Controls/OnboardingStepHeader.h"
#include "Views/Onboarding/Steps/AIOnboardingConnectionPanel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

AIOnboardingStep::AIOnboardingStep(AppPreferencesStore& preferences, AIConfigurationStore& configuration,
                                   const OrvaneViewContext& context, QWidget* parent)
    : OnboardingStepView(parent),
      header_(new OnboardingStepHeader(
          "sparkles", "Connect your AI",
          "Orvane generates results with your own account. Sign in with ChatGPT, or paste an API key.", this)),
      panel_(new AIOnboardingConnectionPanel(preferences, configuration, context, this))
{
    OrvaneStarSymbols::registerAll();
    header_->setFixedWidth(headerWidth);
    // The header stands level with the middle of the panel's 308 points; a panel that grows
    // (a long error under the key field) grows downwards.
    auto* headerColumn = new QWidget(this);
    // Equal stretches in a column of fixed height centre the header: one 200 high gets 54 above
    // and 54 below.
    headerColumn->setFixedHeight(AIOnboardingConnectionPanel::panelSize.height());
    auto* headerLayout = new QVBoxLayout(headerColumn);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->addStretch(1);
    headerLayout->addWidget(header_);
    headerLayout->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(columnSpacing);
    // The outer stretches share the spare width. The columns and their gap take 300 + 48 + 390 =
    // 738, so a space 800 wide leaves 31 on each side.
    layout->addStretch(1);
    // Without top alignment the fixed-height column would be centred in the row and slide down as
    // the panel grew.
    layout->addWidget(headerColumn, 0, Qt::AlignTop);
    layout->addWidget(panel_, 0, Qt::AlignTop);
    layout->addStretch(1);
    readFirst(header_);
}
