/*
 * Passes each finished result to the lanes of the plug-ins whose automatic save is on, and gathers
 * what goes wrong into one published message. When a save's turn comes, its lane calls
 * performAutomatically, which checks the conditions again and hands the save to the execution
 * coordinator. Failed saves and full queues both end in recordFailure, and each change to
 * failures_ is followed by publishFailures.
 */
#include "Plugins/Core/PluginAutomaticSaveCoordinator.h"

#include "Plugins/Core/PluginExecutionCoordinator.h"
#include "Support/CancellationError.h"
#include "Support/DescribedError.h"

#include <QDebug>

PluginAutomaticSaveCoordinator::PluginAutomaticSaveCoordinator(std::vector<OrvanePlugin*> plugins,
                                                               PluginExecutionCoordinator& executionCoordinator)
    : plugins_(std::move(plugins)), executionCoordinator_(executionCoordinator)
{
    for (OrvanePlugin* plugin : plugins_) {
        const OrvanePluginID id = plugin->descriptor().id;
        // The callbacks carry a watcher beside the raw pointer because a suspended save can resume
        // after this coordinator is gone, and the pointer must not be followed then.
        lanes_.emplace(id, std::make_unique<PluginAutomaticSaveLane>(
                               *plugin,
                               [id](const OrvanePluginExecution& execution) {
                                   return PluginExecutionCoordinator::executionID(id, execution);
                               },
                               [coordinator = this, alive = lifetime_.watcher()](
                                   OrvanePlugin& plugin, OrvanePluginExecution execution, CancellationToken token) {
                                   return performAutomatically(coordinator, alive, plugin, std::move(execution),
                                                               std::move(token));
                               },
                               [coordinator = this, alive = lifetime_.watcher()](OrvanePlugin& plugin) {
                                   if (alive.isAlive()) {
                                       coordinator->recordFailure(std::string(queueFullMessage), plugin);
                                   }
                               }));
    }
}

void PluginAutomaticSaveCoordinator::enqueue(const OrvanePluginExecution& execution)
{
    for (OrvanePlugin* plugin : plugins_) {
        // Read here and again when the save's turn comes: a result that finishes while the switch
        // is off is not queued, even if it is switched on a moment later.
        if (plugin->automaticallySavesResults()) {
            lanes_.at(plugin->descriptor().id)->enqueue(execution);
        }
    }
}

void PluginAutomaticSaveCoordinator::cancelPending()
{
    // Lines already in failures_ stay, so the published message does not change here.
    for (auto& [id, lane] : lanes_) {
        lane->cancelPending();
    }
}

QCoro::Task<> PluginAutomaticSaveCoordinator::performAutomatically(PluginAutomaticSaveCoordinator* coordinator,
                                                                   LifetimeGuard::Watcher alive, OrvanePlugin& plugin,
                                                                   OrvanePluginExecution execution,
                                                                   CancellationToken token)
{
    // Whatever changed while the save waited (the switch, the setup, a manual save of the
    // same result) skips it without a word.
    if (!alive.isAlive()) {
        co_return;
    }
    const OrvanePluginDescriptor& descriptor = plugin.descriptor();
    if (!plugin.automaticallySavesResults() || !plugin.state().isConfigured()) {
        co_return;
    }
    const std::string id = PluginExecutionCoordinator::executionID(descriptor.id, execution);
    PluginExecutionCoordinator& executionCoordinator = coordinator->executionCoordinator_;
    // The execution coordinator would refuse both cases by throwing a DescribedError, which would
    // become a failure line below. Looking first keeps the skip silent.
    if (executionCoordinator.inFlightExecutionIDs().contains(id)
        || executionCoordinator.completedExecutionIDs().contains(id)) {
        co_return;
    }
    // The plug-in's old line goes when a new attempt starts, not when it succeeds, and comes back
    // only if this attempt fails too. A save skipped above leaves the line standing.
    if (coordinator->failures_.erase(descriptor.id) > 0) {
        coordinator->publishFailures();
    }
    // Stays empty when the save succeeds or is cancelled, so neither adds a line.
    std::optional<std::string> failure;
    try {
        co_await executionCoordinator.perform(plugin, std::move(execution), false,
                                              OrvanePluginInvocationSource::automatic, std::move(token));
    } catch (const CancellationError&) {
    } catch (const DescribedError& error) {
        failure = error.description();
    } catch (const std::exception& error) {
        qWarning("Automatic save: unexpected error: %s", error.what());
        failure = error.what();
    }
    // The coordinator may have been destroyed during the await, so it is checked again before use.
    if (failure && alive.isAlive()) {
        coordinator->recordFailure(*failure, plugin);
    }
}

void PluginAutomaticSaveCoordinator::recordFailure(const std::string& text, OrvanePlugin& plugin)
{
    const OrvanePluginDescriptor& descriptor = plugin.descriptor();
    // A newer failure replaces the plug-in's older one: "Offline" from a plug-in shown as "Notion"
    // is kept as "Notion: Offline".
    failures_.insert_or_assign(descriptor.id, descriptor.displayName + ": " + text);
    publishFailures();
}

void PluginAutomaticSaveCoordinator::publishFailures()
{
    std::optional<std::string> message;
    // Walks plugins_ rather than the map, so the lines follow the order given to the constructor,
    // not the order of the failures.
    for (OrvanePlugin* plugin : plugins_) {
        const auto found = failures_.find(plugin->descriptor().id);
        if (found == failures_.end()) {
            continue;
        }
        if (message) {
            *message += '\n';
            message->append(found->second);
        } else {
            message = found->second;
        }
    }
    failureMessage = std::move(message);
}
