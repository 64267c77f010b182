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
// from the old one. Modules asking for attention only update the view's module menu. Sets the host's branding for the view. Main thread only; the host and the
// state outlive it.
class ModuleRouterExpandedView final : public QWidget {
public:
    struct Actions {
        std::function<void()> toggleKeepOpen;
        std::function<void()> hide;
        std::function<void()> resetAllSettings;
        std::function<void(const std::string& moduleID)> switchModule;
    };

    ModuleRouterExpandedView(ModuleHost& moduleHost, AppState& appState, Actions actions,
                             TarrowFrameClock* frameClock = nullptr, Clock* clock = nullptr,
                             TarrowScreens* screens = nullptr, const TarrowDisplayIdentities* displayIdentities = nullptr,
                             QWidget* parent = nullptr);
    ~ModuleRouterExpandedView() override;

    TarrowExpandedView* expandedView() const { return view_; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    void rebuild();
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
