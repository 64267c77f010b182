#include "Plugins/Core/PluginExecutionCoordinator.h"

#include "Plugins/Core/OrvanePluginError.h"
#include "Support/UserDefaults.h"

#include <cmath>

PluginExecutionCoordinator::PluginExecutionCoordinator(UserDefaults& defaults, PluginInvoked pluginInvoked)
    : defaults_(defaults), pluginInvoked_(std::move(pluginInvoked))
{
    // A list longer than the limit (written by someone else) is kept whole until the next
    // finished save trims it.
    if (auto stored = defaults_.stringArrayValue(completedExecutionIDsKey)) {
        completedExecutionOrder_.assign(std::make_move_iterator(stored->begin()),
                                        std::make_move_iterator(stored->end()));
        completedExecutionIDs_.insert(completedExecutionOrder_.begin(), completedExecutionOrder_.end());
    }
}

std::string PluginExecutionCoordinator::executionID(OrvanePluginID plugin, const OrvanePluginExecution& execution)
{
    // Whole milliseconds, halves away from zero.
    const long long milliseconds = std::llround(execution.output.generatedAt.secondsSince1970 * 1000.0);
    std::string id(rawValue(plugin));
    id += ':';
    id += execution.item.id().uppercaseString();
    id += ':';
    id += rawValue(execution.output.action());
    id += ':';
    id += std::to_string(milliseconds);
    return id;
}

QCoro::Task<> PluginExecutionCoordinator::perform(OrvanePlugin& plugin, OrvanePluginExecution execution,
                                                  bool allowRepeat, OrvanePluginInvocationSource source,
                                                  CancellationToken token)
{
    // From the checks to the insertion nothing suspends, so of two requests for one pair
    // only the first gets through.
    const OrvanePluginDescriptor descriptor = plugin.descriptor();
    const std::string id = executionID(descriptor.id, execution);
    if (inFlightExecutionIDs_().contains(id)) {
        throw OrvanePluginError::saveInProgress(descriptor.displayName);
    }
    if (!allowRepeat && completedExecutionIDs_.contains(id)) {
        throw OrvanePluginError::alreadySaved(descriptor.displayName);
    }
    setInFlight(id, true);
    const auto alive = lifetime_.watcher();
    // Whatever happens to the save, the pair leaves the in-flight set; on success only
    // after it is recorded as finished, so observers told of the end see it completed.
    struct LeavesInFlight {
        PluginExecutionCoordinator* coordinator;
        LifetimeGuard::Watcher alive;
        std::string id;
        ~LeavesInFlight()
        {
            if (alive.isAlive()) {
                coordinator->setInFlight(id, false);
            }
        }
    } leavesInFlight{this, alive, id};
    if (pluginInvoked_) {
        pluginInvoked_(descriptor.id, source);
    }
    co_await plugin.perform(std::move(execution), std::move(token));
    if (alive.isAlive()) {
        markPerformed(id);
    }
}

OrvanePluginExecutionState PluginExecutionCoordinator::state(OrvanePluginID plugin,
                                                             const OrvanePluginExecution& execution) const
{
    const std::string id = executionID(plugin, execution);
    if (inFlightExecutionIDs_().contains(id)) {
        return OrvanePluginExecutionState::inProgress;
    }
    if (completedExecutionIDs_.contains(id)) {
        return OrvanePluginExecutionState::completed;
    }
    return OrvanePluginExecutionState::available;
}

Subscription PluginExecutionCoordinator::observeWillChange(std::function<void()> observer)
{
    return inFlightExecutionIDs_.observe(
        [observer = std::move(observer)](const std::set<std::string>&) { observer(); });
}

void PluginExecutionCoordinator::markPerformed(const std::string& executionID)
{
    if (!completedExecutionIDs_.insert(executionID).second) {
        return; // a repeat keeps its old place in the list
    }
    completedExecutionOrder_.push_back(executionID);
    while (completedExecutionOrder_.size() > completedExecutionLimit) {
        completedExecutionIDs_.erase(completedExecutionOrder_.front());
        completedExecutionOrder_.pop_front();
    }
    UserDefaultsValue::Array stored;
    stored.reserve(completedExecutionOrder_.size());
    for (const auto& id : completedExecutionOrder_) {
        stored.push_back(UserDefaultsValue{id});
    }
    defaults_.trySet(completedExecutionIDsKey, UserDefaultsValue{std::move(stored)});
}

void PluginExecutionCoordinator::setInFlight(const std::string& executionID, bool inFlight)
{
    auto ids = inFlightExecutionIDs_();
    if (inFlight) {
        ids.insert(executionID);
    } else {
        ids.erase(executionID);
    }
    inFlightExecutionIDs_ = std::move(ids);
}
