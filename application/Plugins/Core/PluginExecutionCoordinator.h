#pragma once

#include "Plugins/Core/OrvanePlugin.h"
#include "Plugins/Core/OrvanePluginExecutionState.h"
#include "Plugins/Core/OrvanePluginInvocationSource.h"
#include "Support/CancellationToken.h"
#include "Support/LifetimeGuard.h"
#include "Support/Published.h"
#include "Support/Subscription.h"

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <unordered_set>

class UserDefaults;

// Runs every save of a result by a plug-in, manual or automatic. A (plug-in, result) pair
// is keyed by its execution ID: a pair being saved is refused, a pair saved before is
// refused unless the caller allows the repeat, and the IDs of finished saves (the newest
// 1000) are kept across launches. Main thread only.
class PluginExecutionCoordinator {
public:
    using PluginInvoked = std::function<void(OrvanePluginID, OrvanePluginInvocationSource)>;

    static constexpr std::string_view completedExecutionIDsKey = "orvane.plugins.completedExecutionIDs";
    static constexpr std::size_t completedExecutionLimit = 1000;

    PluginExecutionCoordinator(UserDefaults& defaults, PluginInvoked pluginInvoked);
    PluginExecutionCoordinator(const PluginExecutionCoordinator&) = delete;
    PluginExecutionCoordinator& operator=(const PluginExecutionCoordinator&) = delete;

    // "notion:3F2504E0-4F89-11D3-9A0C-0305E82C3301:translate:250": the plug-in, the item's
    // upper-case UUID, the output's action and its generation time in whole milliseconds.
    static std::string executionID(OrvanePluginID plugin, const OrvanePluginExecution& execution);

    // Returns when the save succeeded; throws OrvanePluginError when refused, and what the
    // plug-in threw (a cancellation included) unchanged.
    QCoro::Task<> perform(OrvanePlugin& plugin, OrvanePluginExecution execution, bool allowRepeat,
                          OrvanePluginInvocationSource source, CancellationToken token);

    const std::set<std::string>& inFlightExecutionIDs() const { return inFlightExecutionIDs_(); }
    const std::unordered_set<std::string>& completedExecutionIDs() const { return completedExecutionIDs_; }
    // In progress before completed: a repeat that runs shows as running.
    OrvanePluginExecutionState state(OrvanePluginID plugin, const OrvanePluginExecution& execution) const;

    // Runs just before a save starts or ends.
    [[nodiscard]] Subscription observeWillChange(std::function<void()> observer);

private:
    void markPerformed(const std::string& executionID);
    void setInFlight(const std::string& executionID, bool inFlight);

    Published<std::set<std::string>> inFlightExecutionIDs_;
    UserDefaults& defaults_;
    PluginInvoked pluginInvoked_;
    std::unordered_set<std::string> completedExecutionIDs_;
    std::deque<std::string> completedExecutionOrder_;
    LifetimeGuard lifetime_;
};
