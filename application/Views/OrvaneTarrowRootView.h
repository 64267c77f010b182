#pragma once

#include "Support/Subscription.h"
#include "TarrowAnimation/TarrowAnimation.h"
#include "TarrowKit/App/Views/TarrowEnvironmentView.h"
#include "Views/Components/RenderOncePerTurn.h"
#include "Views/OrvaneRootViewModel.h"
#include "Views/OrvaneViewContext.h"
#include "Views/Result/OrvaneDetailView.h"

#include <optional>
#include <vector>

class AppPreferencesStore;
class AppState;
class OrvaneAppModel;
class OrvaneHistoryView;
class OrvanePreparingDetailView;
class QVBoxLayout;
class TarrowSnapshotTransition;

// The panel's home content: the history list, the preparing view or the open result, chosen from
// the result model's route and trigger phase. Flipping the route between list and detail moves
// the pages (the list from the leading edge, the others from the trailing edge, fading) with a
// spring; a change of page while the route stays on the detail, and every change with reduced
// motion, is not animated. The shell's breadcrumb names the open result's source application;
// when something else clears it while a result is open on the home view, the panel goes back to
// the list. Clicks and deletes on the list, tab presses and "Try again" on the detail become
// calls on the result model. The shell state comes from the environment.
class OrvaneTarrowRootView final : public TarrowEnvironmentView {
public:
    using Page = OrvaneRootViewModel::Page;

    OrvaneTarrowRootView(OrvaneAppModel& model, AppPreferencesStore& preferences, const OrvaneViewContext& context,
                         QWidget* parent = nullptr);
    ~OrvaneTarrowRootView() override;

    Page page() const { return page_; }
    // The page on screen, null for the empty page.
    QWidget* currentPage() const { return current_; }
    OrvaneHistoryView* historyView() const;
    OrvaneDetailView* detailView() const;
    OrvanePreparingDetailView* preparingView() const;
    bool isTransitioning() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void renderPage(Page page, bool animated);
    QWidget* buildPage(Page page);
    OrvaneDetailView::Inputs detailInputs() const;
    void syncBreadcrumb(OrvaneRoute route);
    // Puts the focus in the opened item's result, at its start, once the result shows.
    void focusOpenedResult(bool retryOnNextTurn = true);
    void observeAppState(AppState* appState);

    OrvaneAppModel& model_;
    AppPreferencesStore& preferences_;
    OrvaneViewContext context_;
    OrvaneRootViewModel viewModel_;
    Page page_ = Page::empty;
    QWidget* current_ = nullptr;
    std::optional<OrvaneAction> preparingAction_;
    // An item opened from the list whose result is to take the focus when it shows: by Tab's
    // reason when the list had the keyboard, else by the click's.
    std::optional<Qt::FocusReason> resultFocusReason_;
    // The animation the list's latest change came with, until the render that shows it.
    std::optional<TarrowAnimation> listAnimation_;
    QVBoxLayout* layout_;
    TarrowSnapshotTransition* transition_;
    AppState* appState_ = nullptr;
    std::vector<Subscription> modelSubscriptions_;
    std::vector<Subscription> appStateSubscriptions_;
    RenderOncePerTurn renders_;
};
