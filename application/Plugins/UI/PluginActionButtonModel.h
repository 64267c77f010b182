#pragma once

#include "Plugins/Core/OrvanePluginDescriptor.h"
#include "Plugins/Core/OrvanePluginExecutionState.h"
#include "Support/CancellationToken.h"
#include "Support/Clock.h"
#include "Support/LifetimeGuard.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

// What a plug-in button under a result shows and does, without a widget: its run status
// against the plug-in's state for the result gives the icon, colour, tooltip and whether it
// can be clicked. A run's body starts on the next turn and hands its cancellation token down
// to the plug-in; a success shows for 0.7 s on the clock and then turns back into the logo; a
// failure stays, with its text as the tooltip, and is reported once as "Notion: " and the
// text. Disappearing cancels the run and the pending reset and goes back to idle, reporting
// nothing. Main thread only; the clock must outlive it.
class PluginActionButtonModel {
public:
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Running {
        bool operator==(const Running&) const = default;
    };
    struct Success {
        bool operator==(const Success&) const = default;
    };
    struct Failure {
        std::string text;
        bool operator==(const Failure&) const = default;
    };
    using Status = std::variant<Idle, Running, Success, Failure>;

    enum class Icon { logo, spinner, checkmark, warning };
    enum class Tint { secondary, accent, warning };
    enum class ClickDecision { run, nothing, confirmRepeat };

    using ExecutionState = std::function<OrvanePluginExecutionState()>;
    // Saves the result; throws what refused or failed the save (a cancellation included).
    using Action = std::function<QCoro::Task<>(bool allowRepeat, CancellationToken token)>;
    using FailureReporter = std::function<void(const std::string& message)>;

    static constexpr Clock::Duration successDuration = std::chrono::milliseconds(700);

    // `changed` runs after every change of the status.
    PluginActionButtonModel(Clock& clock, OrvanePluginDescriptor descriptor, ExecutionState executionState,
                            Action action, FailureReporter reportFailure, std::function<void()> changed);
    ~PluginActionButtonModel();
    PluginActionButtonModel(const PluginActionButtonModel&) = delete;
    PluginActionButtonModel& operator=(const PluginActionButtonModel&) = delete;

    const OrvanePluginDescriptor& descriptor() const { return descriptor_; }
    const Status& status() const { return status_; }
    // Asked afresh at every call.
    OrvanePluginExecutionState executionState() const { return executionState_(); }

    Icon icon() const;
    Tint tint() const;
    bool isEnabled() const;
    // The tooltip and the spoken name.
    std::string helpText() const;

    // What a click does now; the button runs or asks first.
    ClickDecision clickDecision() const;
    // "Save to Notion again?" and its message.
    std::string repeatTitle() const;
    std::string repeatMessage() const;

    void run(bool allowRepeat);
    // The button left the screen.
    void disappear();

private:
    static QCoro::Task<> perform(PluginActionButtonModel* model, bool allowRepeat, CancellationToken token,
                                 std::uint64_t run, LifetimeGuard::Watcher watcher);
    static QCoro::Task<> resetAt(PluginActionButtonModel* model, Clock::Instant deadline, CancellationToken token,
                                 LifetimeGuard::Watcher watcher);
    void finish(std::optional<std::string> failure, bool cancelled);
    void cancelTasks();
    void setStatus(Status status);

    Clock& clock_;
    OrvanePluginDescriptor descriptor_;
    ExecutionState executionState_;
    Action action_;
    FailureReporter reportFailure_;
    std::function<void()> changed_;
    Status status_ = Idle{};
    std::optional<CancellationToken> actionTask_;
    std::optional<CancellationToken> feedbackTask_;
    std::uint64_t runNumber_ = 0;
    // Declared last: running tasks see the model gone before anything else is destroyed.
    LifetimeGuard lifetime_;
};
