#include "Views/Onboarding/Steps/HotkeyOnboardingStep.h"

#include "Views/Onboarding/Controls/OnboardingCaption.h"
#include "Views/Onboarding/Controls/OnboardingHotkeyRecorder.h"
#include "Views/Onboarding/Controls/OnboardingPanel.h"
#include "Views/Onboarding/Controls/OnboardingStepHeader.h"
#include "Views/Onboarding/Steps/OnboardingStepLayout.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

HotkeyOnboardingStep::HotkeyOnboardingStep(AppState& appState, TarrowFrameClock& frameClock, QWidget* parent,
                                           TarrowKeyDownMonitoring& monitoring)
    : OnboardingStepView(parent),
      header_(new OnboardingStepHeader("keyboard", "Open Orvane from anywhere",
                                       "Press Ctrl+Alt+Space to browse your results and settings. To capture new "
                                       "text, just double-copy as usual.",
                                       this)),
      recorder_(nullptr)
{
    header_->setFixedWidth(300);
    auto* panel = new OnboardingPanel(this);
    panel->setFixedWidth(390);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new OnboardingCaption(QStringLiteral("Global shortcut"), content));
    recorder_ = new OnboardingHotkeyRecorder(appState, frameClock, content, monitoring);
    column->addWidget(recorder_);
    panel->setContent(content);

    layOutStepBesideItsPanel(this, header_, panel);
    readFirst(header_);
}
