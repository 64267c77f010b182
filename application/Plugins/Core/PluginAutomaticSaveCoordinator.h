#pragma once

#include "Plugins/Core/OrvanePlugin.h"
#include "Plugins/Core/PluginAutomaticSaveLane.h"
#include "Support/LifetimeGuard.h"
#include "Support/Published.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PluginExecutionCoordinator;

// Saves every finished result through each plug-in whose automatic save is on, one lane per
// plug-in, and collects the failures as one message: a line per plug-in that failed, in
// plug-in order ("Notion: …"). Main thread only.
class PluginAutomaticSaveCoordinator {
public:
    static constexpr std::string_view queueFullMessage =
        "Automatic-save queue is full. Try again after the current saves finish.";

    // `plugins` in registry order; they and the execution coordinator outlive this object.
    PluginAutomaticSaveCoordinator(std::vector<OrvanePlugin*> plugins,
                                   PluginExecutionCoordinator& executionCoordinator);
    PluginAutomaticSaveCoordinator(const PluginAutomaticSaveCoordinator&) = delete;
    PluginAutomaticSaveCoordinator& operator=(const PluginAutomaticSaveCoordinator&) = delete;

    // All current failure lines joined with line feeds; nullopt when there is none. Assigned
    // at every change of the lines, also to the same text.
    Published<std::optional<std::string>> failureMessage;

    void enqueue(const OrvanePluginExecution& execution);
    // Drops every waiting save; running ones end as they would have, failures and all.
    void cancelPending();

    const PluginAutomaticSaveLane& lane(OrvanePluginID plugin) const { return *lanes_.at(plugin); }

private:
    static QCoro::Task<> performAutomatically(PluginAutomaticSaveCoordinator* coordinator, LifetimeGuard::Watcher alive,
                                              OrvanePlugin& plugin, OrvanePluginExecution execution,
                                              CancellationToken token);
    void recordFailure(const std::string& text, OrvanePlugin& plugin);
    void publishFailures();

    std::vector<OrvanePlugin*> plugins_;
    PluginExecutionCoordinator& executionCoordinator_;
    std::map<OrvanePluginID, std::unique_ptr<PluginAutomaticSaveLane>> lanes_;
    std::map<OrvanePluginID, std::string> failures_;
    LifetimeGuard lifetime_;
};
