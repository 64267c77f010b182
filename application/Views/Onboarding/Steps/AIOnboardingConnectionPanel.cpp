/*
 * Keeps a provider carousel and the setup view under it in step with the connection stored in the
 * preferences. Control runs one way: a choice in the carousel only writes to the stores, the
 * observer then calls for a refresh, and the refresh updates the carousel and swaps the setup
 * view. Changes made elsewhere take the same path. The option last shown decides whether a swap is
 * needed.
 */
#include "Views/Onboarding/Steps/AIOnboardingConnectionPanel.h"

#include "Services/AIConnectionOptionSelection.h"
#include "Domain/ChatGPTLoginSource.h"
#include "Services/AIConfigurationStore.h"
#include "Services/AppPreferencesStore.h"
#include "TarrowKit/App/Views/Shared/TarrowSnapshotTransition.h"
#include "Views/Onboarding/Carousel/AIProviderCarousel.h"
#include "Views/Onboarding/Steps/APIKeyOnboardingForm.h"
#include "Views/Onboarding/Steps/OpenAIOnboardingLoginControl.h"
#include "Views/Onboarding/Style/OnboardingMotion.h"
#include "Views/Settings/ConnectionStoresObserver.h"

#include <QVBoxLayout>

namespace {

// Not yet arrived, or gone: faded out and a little smaller about the top centre.
const TarrowSnapshotTransition::Look detailsFarEnd{.opacity = 0, .scale = 0.985, .anchor = QPointF(0.5, 0)};

} // namespace

// The shown option is read first because the carousel starts from it, and the details area exists
// before the transition that works on it.
AIOnboardingConnectionPanel::AIOnboardingConnectionPanel(AppPreferencesStore& preferences,
                                                         AIConfigurationStore& configuration,
                                                         const OrvaneViewContext& context, QWidget* parent)
    : QWidget(parent), preferences_(preferences), configuration_(configuration), context_(context),
      shownOption_(connectionOption(preferences)),
      carousel_(new AIProviderCarousel(context.frameClock, shownOption_, this)), detailsArea_(new QWidget(this)),
      transition_(new TarrowSnapshotTransition(context.frameClock, detailsArea_)),
      observer_(new ConnectionStoresObserver(
          preferences, configuration, [this] { refresh(); }, this))
{
    setFixedWidth(panelSize.width());
    // Only a minimum, so longer details can stretch the panel. At 308 high, the spacing of 16 and
    // the details' 150 leave 142 for the carousel.
    setMinimumHeight(panelSize.height());
    transition_->setFollowsReducedMotion(false);
    detailsArea_->setMinimumHeight(detailsHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(carousel_);
    layout->addWidget(detailsArea_, 1);
    auto* detailsLayout = new QVBoxLayout(detailsArea_);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    carousel_->setOnSelect([this](AIConnectionOption option) { select(option); });
    showDetails(shownOption_, false);
}

// Changes neither the carousel nor the details itself; both follow when the observer reports the
// new preferences.
void AIOnboardingConnectionPanel::select(AIConnectionOption option)
{
    if (option != AIConnectionOption::chatGPT) {
        configuration_.cancelChatGPTLogin(ChatGPTLoginSource::onboarding);
    }
    activate(option, preferences_);
}

void AIOnboardingConnectionPanel::refresh()
{
    const AIConnectionOption option = connectionOption(preferences_);
    carousel_->setSelection(option);
    // Store changes that leave the connection alone stop here, so the current setup view, with
    // whatever has been typed into it, is not rebuilt.
    if (option == shownOption_) {
        return;
    }
    // Recorded before the message is cleared: if that store change brings another refresh, it
    // finds the option equal and does not swap again.
    shownOption_ = option;
    // The previous connection's message goes before the new setup view reads the store.
    configuration_.feedback = std::nullopt;
    showDetails(option, true);
}

void AIOnboardingConnectionPanel::showDetails(AIConnectionOption option, bool animated)
{
    const std::optional<TarrowAnimation> animation =
        animated ? std::optional(OnboardingMotion::feedback) : std::nullopt;
    if (QWidget* leaving = details_) {
        transition_->remove(leaving, detailsFarEnd, animation);
        // A hidden widget takes no room in the layout, so the leaving view does not share the area
        // with its successor while it waits for deletion.
        leaving->hide();
        // Deletion waits for the event loop, in case a handler of the leaving view is still
        // running further up the call stack.
        leaving->deleteLater();
    }
    details_ = makeDetails(option);
    detailsArea_->layout()->addWidget(details_);
    // A child added to a parent that is already visible is not shown at once, so it is shown here
    // before the transition receives it.
    details_->show();
    transition_->insert(details_, detailsFarEnd, animation);
}

QWidget* AIOnboardingConnectionPanel::makeDetails(AIConnectionOption option)
{
    if (option == AIConnectionOption::chatGPT) {
        return new OpenAIOnboardingLoginControl(preferences_, configuration_, context_, detailsArea_);
    }
    // One form serves each option other than ChatGPT, told apart by the provider passed in.
    return new APIKeyOnboardingForm(providerOf(option), preferences_, configuration_, context_.frameClock,
                                    detailsArea_);
}
