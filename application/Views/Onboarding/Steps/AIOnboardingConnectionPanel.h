#pragma once

#include "Domain/AIConnectionOption.h"
#include "Views/OrvaneViewContext.h"

#include <QPointer>
#include <QWidget>

class AIConfigurationStore;
class AIProviderCarousel;
class AppPreferencesStore;
class ConnectionStoresObserver;
class TarrowSnapshotTransition;

// The AI step's right-hand column, 390 × 308: the provider carousel and, in a 150-point area
// under it, the chosen connection's setup (the ChatGPT sign-in, or the API-key form). A choice
// in the carousel is written to the preferences at once (and ends a waiting sign-in from the
// setup window unless ChatGPT is chosen). When the chosen connection changes, whatever changed
// it, the last key message is cleared and the setup view is replaced: the old one fades and
// shrinks a little towards its top centre as the new one grows from there, also under reduced
// motion. It keeps no state: every change of the stores is shown on the next turn.
class AIOnboardingConnectionPanel final : public QWidget {
public:
    static constexpr QSize panelSize{390, 308};
    static constexpr int detailsHeight = 150;

    AIOnboardingConnectionPanel(AppPreferencesStore& preferences, AIConfigurationStore& configuration,
                                const OrvaneViewContext& context, QWidget* parent = nullptr);

    AIConnectionOption shownOption() const { return shownOption_; }
    AIProviderCarousel* carousel() const { return carousel_; }
    QWidget* detailsArea() const { return detailsArea_; }
    // The chosen connection's setup view.
    QWidget* details() const { return details_; }
    TarrowSnapshotTransition* detailsTransition() const { return transition_; }

    // Reads the stores again; the store observer calls it on the turn after a change.
    void refresh();

private:
    void select(AIConnectionOption option);
    void showDetails(AIConnectionOption option, bool animated);
    QWidget* makeDetails(AIConnectionOption option);

    AppPreferencesStore& preferences_;
    AIConfigurationStore& configuration_;
    OrvaneViewContext context_;
    AIConnectionOption shownOption_;
    AIProviderCarousel* carousel_;
    QWidget* detailsArea_;
    QPointer<QWidget> details_;
    TarrowSnapshotTransition* transition_;
    ConnectionStoresObserver* observer_;
};
