/*
 * Queues saves and runs them through a single detached worker. enqueue adds a job and starts the
 * worker if none is running; drain takes jobs from the front and awaits the handler for each until
 * pending_ is empty. enqueuedExecutionIDs_ covers the waiting jobs and the running one, which is
 * how duplicates are recognised.
 */
#include "Plugins/Core/PluginAutomaticSaveLane.h"

#include "Support/DetachedTask.h"

PluginAutomaticSaveLane::PluginAutomaticSaveLane(OrvanePlugin& plugin, ExecutionID executionID, Handler handler,
                                                 OverflowHandler overflowHandler)
    : plugin_(plugin), executionID_(std::move(executionID)), handler_(std::move(handler)),
      overflowHandler_(std::move(overflowHandler))
{
}

PluginAutomaticSaveLane::~PluginAutomaticSaveLane()
{
    workerToken_.cancel();
}

void PluginAutomaticSaveLane::enqueue(OrvanePluginExecution execution)
{
    std::string id = executionID_(execution);
    // A duplicate is ignored before the limit is looked at: it costs nothing and says nothing.
    if (enqueuedExecutionIDs_.contains(id)) {
        return;
    }
    if (pending_.size() >= pendingLimit) {
        if (overflowHandler_) {
            overflowHandler_(plugin_);
        }
        return;
    }
    enqueuedExecutionIDs_.insert(id);
    pending_.push_back(Job{std::move(id), std::move(execution)});
    startWorkerIfNeeded();
}

void PluginAutomaticSaveLane::cancelPending()
{
    for (const auto& job : pending_) {
        // Only waiting ids are released; the running save's id stays, so its result still counts
        // as a duplicate.
        enqueuedExecutionIDs_.erase(job.id);
    }
    pending_.clear();
}

void PluginAutomaticSaveLane::startWorkerIfNeeded()
{
    if (workerRunning_) {
        return;
    }
    // Set before the worker's first turn, so a second save queued meanwhile does not start another
    // worker.
    workerRunning_ = true;
    startDetached(
        [lane = this, alive = lifetime_.watcher(), token = workerToken_] { return drain(lane, alive, token); });
}

QCoro::Task<> PluginAutomaticSaveLane::drain(PluginAutomaticSaveLane* lane, LifetimeGuard::Watcher alive,
                                             CancellationToken token)
{
    while (alive.isAlive()) {
        if (token.isCancelled() || lane->pending_.empty()) {
            lane->workerRunning_ = false;
            co_return;
        }
        Job job = std::move(lane->pending_.front());
        lane->pending_.pop_front();
        co_await lane->handler_(lane->plugin_, std::move(job.execution), token);
        if (!alive.isAlive()) {
            co_return;
        }
        // Released only after the handler ends; from here the same result can be queued again.
        lane->enqueuedExecutionIDs_.erase(job.id);
    }
}
