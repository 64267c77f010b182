#include "Views/Onboarding/Steps/DefaultActionOnboardingStep.h"

#include "Services/AppPreferencesStore.h"
#include "Views/Onboarding/Controls/OnboardingCaption.h"
#include "Views/Onboarding/Controls/OnboardingDivider.h"
#include "Views/Onboarding/Controls/OnboardingPanel.h"
#include "Views/Onboarding/Controls/OnboardingStepHeader.h"
#include "Views/Onboarding/Steps/ActionTabsPreview.h"
#include "Views/Onboarding/Steps/FirstResultOptions.h"
#include "Views/Onboarding/Steps/OnboardingActionChoiceCard.h"
#include "Views/Onboarding/Steps/OnboardingStepLayout.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

DefaultActionOnboardingStep::DefaultActionOnboardingStep(AppPreferencesStore& preferences, TarrowFrameClock& frameClock,
                                                         QWidget* parent)
    : OnboardingStepView(parent), preferences_(preferences),
      preview_(new ActionTabsPreview(preferences.defaultAction(), frameClock, this)), options_(nullptr),
      renderer_(this, [this] { render(); })
{
    auto* left = new QWidget(this);
    left->setFixedWidth(300);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    auto* header = new OnboardingStepHeader(
        "rectangle.2.swap", "Choose your default action",
        "This is what a double-copy does first. Every result keeps both tabs, so you can always switch.", left);
    leftColumn->addWidget(header);
    addYieldingSpacing(leftColumn, 28);
    preview_->setParent(left);
    leftColumn->addWidget(preview_);

    auto* panel = new OnboardingPanel(this);
    panel->setFixedWidth(390);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(15);
    column->addWidget(new OnboardingCaption(QStringLiteral("Default action"), content));
    auto* cardsRow = new QHBoxLayout;
    cardsRow->setSpacing(10);
    for (const OrvaneAction action : {OrvaneAction::summarize, OrvaneAction::translate}) {
        auto* card = new OnboardingActionChoiceCard(action, preferences.defaultAction() == action, frameClock, content);
        // Choosing the card already chosen writes the same action again.
        connect(card, &QAbstractButton::clicked, this, [this, action] { preferences_.defaultAction.set(action); });
        cards_.push_back(card);
        cardsRow->addWidget(card);
    }
    column->addLayout(cardsRow);
    column->addWidget(new OnboardingDivider(content));
    options_ = new FirstResultOptions(preferences, content);
    column->addWidget(options_);
    panel->setContent(content);

    layOutStepBesideItsPanel(this, left, panel);
    readFirst(header);

    subscription_ = preferences_.defaultAction.observe([this](const auto&) { renderer_.schedule(); });
}

OnboardingActionChoiceCard* DefaultActionOnboardingStep::card(OrvaneAction action) const
{
    for (OnboardingActionChoiceCard* card : cards_) {
        if (card->action() == action) {
            return card;
        }
    }
    return nullptr;
}

void DefaultActionOnboardingStep::render()
{
    const OrvaneAction chosen = preferences_.defaultAction();
    for (OnboardingActionChoiceCard* card : cards_) {
        card->setSelected(card->action() == chosen);
    }
    preview_->setSelection(chosen);
}
