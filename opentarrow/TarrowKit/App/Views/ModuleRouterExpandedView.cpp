/*
 * Wraps the active module's TarrowExpandedView and swaps in a new one whenever the configuration
 * is published. The first view may be put off; builtView() is the gate that size, focus and
 * outside requests pass through, and it builds on demand. rebuild() gathers the inputs, creates
 * the new view and animates the swap only when the module itself changed. Attention changes take a
 * lighter path that hands the existing view a new switcher.
 */
#include "ModuleRouterExpandedView.h"

#include "TarrowKit/App/Modules/ModuleHost.h"
#include "TarrowKit/App/TarrowConfiguration.h"
#include "TarrowKit/App/Views/Layout/TarrowExpandedView.h"
#include "TarrowKit/App/Views/Shared/TarrowSnapshotTransition.h"

#include <QVBoxLayout>

ModuleRouterExpandedView::ModuleRouterExpandedView(ModuleHost& moduleHost, AppState& appState, Actions actions,
                                                   TarrowFrameClock* frameClock, Clock* clock, TarrowScreens* screens,
                                                   const TarrowDisplayIdentities* displayIdentities,
                                                   const BuildLater& buildLater, QWidget* parent)
    : QWidget(parent), moduleHost_(moduleHost), appState_(appState), actions_(std::move(actions)),
      frameClock_(frameClock), clock_(clock), screens_(screens), displayIdentities_(displayIdentities)
{
    TarrowEnvironmentValues values;
    // Read once here; rebuild() does not set the branding again.
    values.branding = moduleHost_.branding();
    environment_ = std::make_unique<TarrowEnvironment>(values, TarrowEnvironment::branding);
    environment_->attachTo(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (buildLater) {
        // The put-off work may run after this widget is gone, hence the guarded pointer. If the
        // view was already asked for by then, builtView() finds it and builds nothing.
        buildLater([view = QPointer(this)] {
            if (view) {
                view->builtView();
            }
        });
    } else {
        rebuild();
    }
    // The module's id and its configuration change together: one build for both. A view not
    // built yet is built from the configuration of its time.
    rebuilds_.emplace(this, moduleHost_, [this] {
        if (view_) {
            rebuild();
        }
    });
    subscriptions_.push_back(moduleHost_.attentionModuleIDs.observe([this](const auto&) {
        // Told before the host holds the new set: update once it does.
        if (!switcherUpdatePending_) {
            // The flag folds several attention changes in one turn of the event loop into a single
            // update.
            switcherUpdatePending_ = true;
            QMetaObject::invokeMethod(
                this, [this] { updateModuleSwitcher(); }, Qt::QueuedConnection);
        }
    }));
}

ModuleRouterExpandedView::~ModuleRouterExpandedView()
{
    rebuilds_.reset();
    subscriptions_.clear();
    // Ends before the view does, since it may still be moving it.
    delete transition_;
    // The view goes before the environment it sees.
    delete view_;
}

TarrowExpandedView* ModuleRouterExpandedView::expandedView() const
{
    return builtView();
}

TarrowExpandedView* ModuleRouterExpandedView::builtView() const
{
    if (!view_) {
        // Building is how a view put off is brought about, not a change anyone can tell.
        const_cast<ModuleRouterExpandedView*>(this)->rebuild();
    }
    return view_;
}

void ModuleRouterExpandedView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    builtView()->giveKeyboardEntryFocus();
}

QSize ModuleRouterExpandedView::sizeHint() const
{
    const QSize hint = builtView()->sizeHint();
    // The height is worked out for the hinted width, not taken from the view's own hint.
    return {hint.width(), heightForWidth(hint.width())};
}

int ModuleRouterExpandedView::heightForWidth(int width) const
{
    return builtView()->heightForWidth(width);
}

void ModuleRouterExpandedView::rebuild()
{
    const TarrowConfiguration& configuration = moduleHost_.configuration();
    TarrowExpandedView::Inputs inputs;
    inputs.services = moduleHost_.activeServices();
    inputs.toggleKeepOpen = actions_.toggleKeepOpen;
    inputs.hide = actions_.hide;
    inputs.resetAllSettings = actions_.resetAllSettings;
    inputs.theme = configuration.theme;
    inputs.home = configuration.home;
    inputs.settings = configuration.settings;
    inputs.settingsSections = configuration.settingsSections;
    inputs.builtInSettings = configuration.builtInSettings;
    inputs.topBar = configuration.topBar;
    inputs.labels = configuration.labels;
    inputs.metrics = configuration.metrics;
    inputs.motion = configuration.motion;
    inputs.typography = configuration.typography;
    inputs.width = configuration.resolvedExpandedWidth();
    inputs.moduleSwitcher = moduleSwitcher();
    inputs.frameClock = frameClock_;
    inputs.clock = clock_;
    inputs.screens = screens_;
    inputs.displayIdentities = displayIdentities_;

    const std::string moduleID = moduleHost_.activeModuleID();
    // False on the first build, when there is no view to leave, and when the same module publishes
    // again: from module "a" to "a" the view is replaced at once, from "a" to "b" it is animated.
    const bool switched = view_ && moduleID != builtFor_;
    TarrowExpandedView* leaving = view_;
    view_ = new TarrowExpandedView(appState_, std::move(inputs));
    builtFor_ = moduleID;
    if (leaving && switched && frameClock_ && isVisible()) {
        if (!transition_) {
            transition_ = new TarrowSnapshotTransition(*frameClock_, this);
        }
        // Must come before the delete below, while the leaving view still exists to be taken over
        // by the transition.
        transition_->remove(leaving, TarrowSnapshotTransition::Look{0}, configuration.motion.viewModeChange);
    }
    delete leaving;
    layout()->addWidget(view_);
    if (transition_ && switched && isVisible()) {
        // Qt shows a widget added to a visible parent's layout only in a later event, so it is
        // shown here for the transition to start on a visible view.
        view_->show();
        transition_->insert(view_, TarrowSnapshotTransition::Look{0}, configuration.motion.viewModeChange);
    }
    updateGeometry();
}

std::optional<TarrowModuleSwitcher> ModuleRouterExpandedView::moduleSwitcher() const
{
    std::vector<TarrowModuleDescriptor> descriptors = moduleHost_.descriptors();
    // One module leaves nothing to switch to, so a menu needs at least two, and only the leading
    // cluster placement puts it in this view.
    if (descriptors.size() < 2 || moduleHost_.switcherPlacement() != TarrowModuleSwitcherPlacement::leadingCluster) {
        return std::nullopt;
    }
    return TarrowModuleSwitcher{std::move(descriptors), moduleHost_.activeModuleID(), moduleHost_.attentionModuleIDs(),
                                actions_.switchModule};
}

void ModuleRouterExpandedView::updateModuleSwitcher()
{
    // Cleared before the early return; left set, it would keep later attention changes from
    // queueing an update.
    switcherUpdatePending_ = false;
    // A view still put off needs no update: rebuild() reads the attention set when it is built.
    if (!view_) {
        return;
    }
    if (const std::optional<TarrowModuleSwitcher> switcher = moduleSwitcher()) {
        view_->setModuleSwitcher(*switcher);
    }
}
