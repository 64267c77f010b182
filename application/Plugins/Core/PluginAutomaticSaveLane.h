#pragma once

#include "Plugins/Core/OrvanePlugin.h"
#include "Support/CancellationToken.h"
#include "Support/LifetimeGuard.h"

#include <qcoro/qcorotask.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <unordered_set>

// The automatic saves of one plug-in: one at a time, in the order they arrived, at most 50
// waiting behind the running one. A result already waiting or running here is not queued
// again. The worker starts on the next turn of the event loop after the first save queued
// into an idle lane and ends when it finds the lane empty. Main thread only.
class PluginAutomaticSaveLane {
public:
    using ExecutionID = std::function<std::string(const OrvanePluginExecution&)>;
    // Runs one save to its end; never throws.
    using Handler = std::function<QCoro::Task<>(OrvanePlugin&, OrvanePluginExecution, CancellationToken)>;
    using OverflowHandler = std::function<void(OrvanePlugin&)>;

    static constexpr std::size_t pendingLimit = 50;

    PluginAutomaticSaveLane(OrvanePlugin& plugin, ExecutionID executionID, Handler handler,
                            OverflowHandler overflowHandler);
    PluginAutomaticSaveLane(const PluginAutomaticSaveLane&) = delete;
    PluginAutomaticSaveLane& operator=(const PluginAutomaticSaveLane&) = delete;
    // Cancels the running save.
    ~PluginAutomaticSaveLane();

    void enqueue(OrvanePluginExecution execution);
    // Drops the waiting saves; the running one goes on to its end.
    void cancelPending();

    std::size_t pendingCount() const { return pending_.size(); }
    bool isWorking() const { return workerRunning_; }

private:
    struct Job {
        std::string id;
        OrvanePluginExecution execution;
    };

    void startWorkerIfNeeded();
    static QCoro::Task<> drain(PluginAutomaticSaveLane* lane, LifetimeGuard::Watcher alive, CancellationToken token);

    OrvanePlugin& plugin_;
    ExecutionID executionID_;
    Handler handler_;
    OverflowHandler overflowHandler_;
    std::deque<Job> pending_;
    std::unordered_set<std::string> enqueuedExecutionIDs_;
    bool workerRunning_ = false;
    CancellationToken workerToken_;
    LifetimeGuard lifetime_;
};
