#pragma once

#include "Support/Subscription.h"
#include "TarrowKit/App/Modules/TarrowModuleSwitcher.h"
#include "TarrowKit/App/TarrowEnvironment.h"
#include "TarrowKit/App/Views/ModuleRouterRebuilds.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AppState;
class Clock;
class ModuleHost;
class TarrowExpandedView;
class TarrowFrameClock;
class TarrowDisplayIdentities;
class TarrowScreens;
class TarrowSnapshotTransition;

// The expanded content: the active module's expanded view, built from its configuration each
// time the module host publishes one (its builders run once per configuration, not per state
// change). A module switch builds a new view, so its local state starts afresh, and cross-fades
// from the old one. Modules asking for attention only update the view's module menu. Sets the host's branding for the view.
// Given a way to put work off (`buildLater`), the first view is built when that work runs, or
// when something asks for the view or its size before then, so that a start need not wait for
// a view it does not show. Main thread only; the host and the state outlive it.
class ModuleRouterExpandedView final : public QWidget {
public:
    struct Actions {
        std::function<void()> toggleKeepOpen;
        std::function<void()> hide;
        std::function<void()> resetAllSettings;
        std::function<void(const std::string& moduleID)> switchModule;
    };
    using BuildLater = std::function<void(std::function<void()> build)>;

    ModuleRouterExpandedView(ModuleHost& moduleHost, AppState& appState, Actions actions,
                             TarrowFrameClock* frameClock = nullptr, Clock* clock = nullptr,
                             TarrowScreens* screens = nullptr,
                             const TarrowDisplayIdentities* displayIdentities = nullptr,
                             const BuildLater& buildLater = {}, QWidget* parent = nullptr);
    ~ModuleRouterExpandedView() override;

    TarrowExpandedView* expandedView() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    // The focus given to the content as a whole goes on to the view's first control.
    void focusInEvent(QFocusEvent* event) override;

private:
    void rebuild();
    // The view, built now if it was put off.
    TarrowExpandedView* builtView() const;
    void updateModuleSwitcher();
    std::optional<TarrowModuleSwitcher> moduleSwitcher() const;

    ModuleHost& moduleHost_;
    AppState& appState_;
    Actions actions_;
    TarrowFrameClock* frameClock_;
    Clock* clock_;
    TarrowScreens* screens_;
    const TarrowDisplayIdentities* displayIdentities_;
    std::unique_ptr<TarrowEnvironment> environment_;
    TarrowExpandedView* view_ = nullptr;
    std::string builtFor_;
    QPointer<TarrowSnapshotTransition> transition_;
    std::vector<Subscription> subscriptions_;
    std::optional<ModuleRouterRebuilds> rebuilds_;
    bool switcherUpdatePending_ = false;
};
