#include "Views/OrvaneTarrowRootView.h"

#include "Services/AppPreferencesStore.h"
#include "Services/OrvaneAppModel.h"
#include "Support/RawValue.h"
#include "TarrowAnimation/TarrowMotionPreference.h"
#include "TarrowAnimation/TarrowTransaction.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowEnvironmentObserver.h"
#include "TarrowKit/App/Views/Shared/TarrowSnapshotTransition.h"
#include "Views/History/OrvaneHistoryView.h"
#include "Views/Result/OrvaneDetailView.h"
#include "Views/Result/OrvaneOutputView.h"
#include "Views/Markdown/OrvaneMarkdownView.h"
#include "Views/Result/OrvanePreparingDetailView.h"

#include <QApplication>
#include <QShowEvent>
#include <QVBoxLayout>

#include <map>
#include <utility>

namespace {

// The list comes from and leaves towards the leading edge, the other pages the trailing one,
// by the page's width, fading.
std::optional<TarrowSnapshotTransition::Look> pageLook(OrvaneRootViewModel::Page page, double width, bool rightToLeft)
{
    using Page = OrvaneRootViewModel::Page;
    if (page == Page::empty) {
        return std::nullopt;
    }
    const double leading = rightToLeft ? width : -width;
    const double offset = page == Page::history ? leading : -leading;
    return TarrowSnapshotTransition::Look{.opacity = 0, .offset = QPointF(offset, 0)};
}

} // namespace

OrvaneTarrowRootView::OrvaneTarrowRootView(OrvaneAppModel& model, AppPreferencesStore& preferences,
                                           const OrvaneViewContext& context, QWidget* parent)
    : TarrowEnvironmentView(parent), model_(model), preferences_(preferences), context_(context),
      layout_(new QVBoxLayout(this)), transition_(new TarrowSnapshotTransition(context.frameClock, this)),
      renders_(this, [this] { render(); })
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    const auto schedule = [this](const auto&) { renders_.schedule(); };
    modelSubscriptions_.push_back(model_.route.observe(schedule));
    modelSubscriptions_.push_back(model_.triggerPhase.observe(schedule));
    modelSubscriptions_.push_back(model_.selectedItemID.observe(schedule));
    modelSubscriptions_.push_back(model_.selectedAction.observe(schedule));
    modelSubscriptions_.push_back(model_.generationStates.observe(schedule));
    modelSubscriptions_.push_back(model_.history.observe([this](const auto&) {
        // The list's change moves with the animation it was made in, at the render that shows it.
        if (const auto& animation = TarrowTransaction::current()) {
            listAnimation_ = animation;
        }
        renders_.schedule();
    }));
    modelSubscriptions_.push_back(preferences_.resultFontSize.observe(schedule));
    new TarrowEnvironmentObserver(this,
                                  [this](const TarrowEnvironmentValues& values) { observeAppState(values.appState); });
    observeAppState(environment().appState);
    renders_.renderNow();
}

OrvaneTarrowRootView::~OrvaneTarrowRootView()
{
    modelSubscriptions_.clear();
    appStateSubscriptions_.clear();
}

OrvaneHistoryView* OrvaneTarrowRootView::historyView() const
{
    return page_ == Page::history ? static_cast<OrvaneHistoryView*>(current_) : nullptr;
}

OrvaneDetailView* OrvaneTarrowRootView::detailView() const
{
    return page_ == Page::detail ? static_cast<OrvaneDetailView*>(current_) : nullptr;
}

OrvanePreparingDetailView* OrvaneTarrowRootView::preparingView() const
{
    return page_ == Page::preparing ? static_cast<OrvanePreparingDetailView*>(current_) : nullptr;
}

bool OrvaneTarrowRootView::isTransitioning() const
{
    return transition_->isRunning();
}

void OrvaneTarrowRootView::observeAppState(AppState* appState)
{
    if (appState == appState_) {
        return;
    }
    appStateSubscriptions_.clear();
    appState_ = appState;
    if (appState_ != nullptr) {
        const auto schedule = [this](const auto&) { renders_.schedule(); };
        appStateSubscriptions_.push_back(appState_->moduleBreadcrumb.observe(schedule));
        appStateSubscriptions_.push_back(appState_->viewMode.observe(schedule));
        renders_.schedule();
    }
}

void OrvaneTarrowRootView::showEvent(QShowEvent* event)
{
    TarrowEnvironmentView::showEvent(event);
    if (!event->spontaneous()) {
        syncBreadcrumb(model_.route());
    }
}

void OrvaneTarrowRootView::syncBreadcrumb(OrvaneRoute route)
{
    if (appState_ == nullptr) {
        return;
    }
    auto breadcrumb = OrvaneRootViewModel::breadcrumb(route, model_.selectedItem());
    viewModel_.noteBreadcrumbWritten(breadcrumb);
    appState_->moduleBreadcrumb = std::move(breadcrumb);
}

void OrvaneTarrowRootView::render()
{
    const OrvaneRoute route = model_.route();
    const auto selectedItem = model_.selectedItem();
    const auto changes = viewModel_.update({
        .route = route,
        .selectedItemID = model_.selectedItemID(),
        .breadcrumb = appState_ != nullptr ? appState_->moduleBreadcrumb() : std::optional<std::string>(),
    });
    // What was cleared elsewhere is judged before this render writes its own breadcrumb.
    const bool goesBack =
        changes.breadcrumb && appState_ != nullptr
        && OrvaneRootViewModel::returnsToHistory(appState_->moduleBreadcrumb(), route, appState_->isHomeView());
    if (changes.route || changes.selectedItemID) {
        syncBreadcrumb(route);
    }

    const Page page = OrvaneRootViewModel::page(route, model_.triggerPhase(), selectedItem.has_value());
    renderPage(page, changes.route);

    if (goesBack) {
        TarrowTransaction::with(OrvaneRootViewModel::pageAnimation(), [this] { model_.route = OrvaneRoute::history; });
    }
}

void OrvaneTarrowRootView::renderPage(Page page, bool animated)
{
    const auto preparingAction = OrvaneRootViewModel::preparingAction(model_.triggerPhase());
    const bool replace =
        current_ == nullptr || page != page_ || (page == Page::preparing && preparingAction != preparingAction_);
    if (replace) {
        std::optional<TarrowAnimation> animation;
        if (animated && !TarrowMotionPreference::shared().reduceMotion()) {
            animation = OrvaneRootViewModel::pageAnimation();
        }
        const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
        if (current_ != nullptr) {
            if (const auto look = pageLook(page_, width(), rightToLeft)) {
                transition_->remove(current_, *look, animation);
            }
            delete std::exchange(current_, nullptr);
        }
        page_ = page;
        preparingAction_ = preparingAction;
        current_ = buildPage(page);
        if (current_ != nullptr) {
            layout_->addWidget(current_);
            current_->show();
            layout_->activate();
            if (const auto look = pageLook(page, width(), rightToLeft)) {
                transition_->insert(current_, *look, animation);
            }
        }
        listAnimation_.reset();
        focusOpenedResult();
        return;
    }
    if (page == Page::history) {
        historyView()->setInputs({model_.history(), model_.visibleActionsByItem()}, std::exchange(listAnimation_, {}));
    } else if (page == Page::detail) {
        detailView()->setInputs(detailInputs());
    }
    listAnimation_.reset();
    focusOpenedResult();
}

void OrvaneTarrowRootView::focusOpenedResult(bool retryOnNextTurn)
{
    if (!resultFocusReason_ || page_ == Page::preparing) {
        return;
    }
    // Another page than the item's (the list again): the request is over.
    OrvaneDetailView* detail = detailView();
    if (detail == nullptr) {
        resultFocusReason_.reset();
        return;
    }
    // The text may come later: the skeleton shows while the item's answer is made, and the
    // detail shows what it is given on the turn after.
    if (detail->outputView() == nullptr) {
        if (retryOnNextTurn) {
            QMetaObject::invokeMethod(this, [this] { focusOpenedResult(false); }, Qt::QueuedConnection);
        }
        return;
    }
    detail->outputView()->markdownView()->setFocus(*std::exchange(resultFocusReason_, std::nullopt));
}

OrvaneDetailView::Inputs OrvaneTarrowRootView::detailInputs() const
{
    OrvaneHistoryItem item = *model_.selectedItem();
    std::map<OrvaneAction, OrvaneOutputPhase> phases;
    for (const OrvaneAction action : allCases<OrvaneAction>()) {
        phases.emplace(action, model_.phase(item, action));
    }
    return {std::move(item), model_.selectedAction(), std::move(phases), preferences_.resultFontSize()};
}

QWidget* OrvaneTarrowRootView::buildPage(Page page)
{
    switch (page) {
    case Page::history:
        return new OrvaneHistoryView(
            context_, {model_.history(), model_.visibleActionsByItem()},
            [this](const OrvaneHistoryItem& item) {
                QWidget* focused = QApplication::focusWidget();
                resultFocusReason_ = focused != nullptr && historyView() != nullptr
                                             && historyView()->isAncestorOf(focused)
                                         ? Qt::TabFocusReason
                                         : Qt::MouseFocusReason;
                // The preferred action is the one chosen at the moment of the click.
                TarrowTransaction::with(OrvaneRootViewModel::pageAnimation(),
                                        [&] { model_.show(item, preferences_.defaultAction()); });
            },
            [this](const OrvaneHistoryItem& item) {
                TarrowTransaction::with(OrvaneRootViewModel::deleteAnimation(), [&] { model_.delete_(item); });
            });
    case Page::preparing: return new OrvanePreparingDetailView(context_, *preparingAction_);
    case Page::detail:
        return new OrvaneDetailView(
            context_, detailInputs(), [this](OrvaneAction action) { model_.select(action); },
            [this] { model_.retrySelectedAction(); });
    case Page::empty: return nullptr;
    }
    return nullptr;
}
