#include "Plugins/UI/PluginActionButtonModel.h"

#include "Support/CancellationError.h"
#include "Support/DescribedError.h"
#include "Support/DetachedTask.h"

#include <QtGlobal>

#include <utility>

PluginActionButtonModel::PluginActionButtonModel(Clock& clock, OrvanePluginDescriptor descriptor,
                                                 ExecutionState executionState, Action action,
                                                 FailureReporter reportFailure, std::function<void()> changed)
    : clock_(clock), descriptor_(std::move(descriptor)), executionState_(std::move(executionState)),
      action_(std::move(action)), reportFailure_(std::move(reportFailure)), changed_(std::move(changed))
{
}

PluginActionButtonModel::~PluginActionButtonModel()
{
    cancelTasks();
}

PluginActionButtonModel::Icon PluginActionButtonModel::icon() const
{
    if (std::holds_alternative<Success>(status_)) {
        return Icon::checkmark;
    }
    if (std::holds_alternative<Failure>(status_)) {
        return Icon::warning;
    }
    if (std::holds_alternative<Running>(status_) || executionState() == OrvanePluginExecutionState::inProgress) {
        return Icon::spinner;
    }
    return Icon::logo;
}

PluginActionButtonModel::Tint PluginActionButtonModel::tint() const
{
    if (std::holds_alternative<Success>(status_)) {
        return Tint::accent;
    }
    if (std::holds_alternative<Failure>(status_)) {
        return Tint::warning;
    }
    return Tint::secondary;
}

bool PluginActionButtonModel::isEnabled() const
{
    return !std::holds_alternative<Running>(status_) && executionState() != OrvanePluginExecutionState::inProgress;
}

std::string PluginActionButtonModel::helpText() const
{
    if (executionState() == OrvanePluginExecutionState::inProgress) {
        return "Saving to " + descriptor_.displayName + "…";
    }
    if (const auto* failure = std::get_if<Failure>(&status_)) {
        return failure->text;
    }
    return descriptor_.actionTitle;
}

PluginActionButtonModel::ClickDecision PluginActionButtonModel::clickDecision() const
{
    switch (executionState()) {
    case OrvanePluginExecutionState::available: return ClickDecision::run;
    case OrvanePluginExecutionState::inProgress: return ClickDecision::nothing;
    case OrvanePluginExecutionState::completed: return ClickDecision::confirmRepeat;
    }
    return ClickDecision::nothing;
}

std::string PluginActionButtonModel::repeatTitle() const
{
    return "Save to " + descriptor_.displayName + " again?";
}

std::string PluginActionButtonModel::repeatMessage() const
{
    return "This result has already been saved to " + descriptor_.displayName + ".";
}

void PluginActionButtonModel::run(bool allowRepeat)
{
    if (std::holds_alternative<Running>(status_) || executionState() == OrvanePluginExecutionState::inProgress) {
        return;
    }
    cancelTasks();
    setStatus(Running{});
    const CancellationToken token;
    actionTask_ = token;
    const std::uint64_t run = ++runNumber_;
    startDetached([this, allowRepeat, token, run, watcher = lifetime_.watcher()] {
        return perform(this, allowRepeat, token, run, watcher);
    });
}

void PluginActionButtonModel::disappear()
{
    cancelTasks();
    setStatus(Idle{});
}

QCoro::Task<> PluginActionButtonModel::perform(PluginActionButtonModel* model, bool allowRepeat,
                                               CancellationToken token, std::uint64_t run,
                                               LifetimeGuard::Watcher watcher)
{
    // A run cancelled before its turn came (the button went away) never reaches the plug-in.
    if (!watcher.isAlive() || token.isCancelled()) {
        co_return;
    }
    std::optional<std::string> failure;
    bool cancelled = false;
    try {
        co_await model->action_(allowRepeat, token);
    } catch (const CancellationError&) {
        cancelled = true;
    } catch (const DescribedError& error) {
        failure = error.description();
    } catch (const std::exception& error) {
        qWarning("Plug-in save: unexpected error: %s", error.what());
        failure = error.what();
    }
    // A run that was cancelled or replaced leaves the status to whoever did that.
    if (!watcher.isAlive() || token.isCancelled() || model->runNumber_ != run) {
        co_return;
    }
    model->finish(std::move(failure), cancelled);
}

void PluginActionButtonModel::finish(std::optional<std::string> failure, bool cancelled)
{
    actionTask_.reset();
    if (cancelled) {
        setStatus(Idle{});
        return;
    }
    if (failure) {
        setStatus(Failure{*failure});
        if (reportFailure_) {
            reportFailure_(descriptor_.displayName + ": " + *failure);
        }
        return;
    }
    setStatus(Success{});
    const CancellationToken token;
    feedbackTask_ = token;
    const Clock::Instant deadline = clock_.now() + successDuration;
    startDetached(
        [this, deadline, token, watcher = lifetime_.watcher()] { return resetAt(this, deadline, token, watcher); });
}

QCoro::Task<> PluginActionButtonModel::resetAt(PluginActionButtonModel* model, Clock::Instant deadline,
                                               CancellationToken token, LifetimeGuard::Watcher watcher)
{
    if (!watcher.isAlive() || token.isCancelled()) {
        co_return;
    }
    try {
        co_await model->clock_.sleepUntil(deadline, token);
    } catch (const CancellationError&) {
    }
    if (!watcher.isAlive() || token.isCancelled()) {
        co_return;
    }
    model->feedbackTask_.reset();
    model->setStatus(Idle{});
}

void PluginActionButtonModel::cancelTasks()
{
    if (auto task = std::exchange(actionTask_, std::nullopt)) {
        task->cancel();
    }
    if (auto task = std::exchange(feedbackTask_, std::nullopt)) {
        task->cancel();
    }
}

void PluginActionButtonModel::setStatus(Status status)
{
    if (status == status_) {
        return;
    }
    status_ = std::move(status);
    if (changed_) {
        changed_();
    }
}
