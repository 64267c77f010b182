/*
 * Maps the login item's state, an optional error text and the keep-open flag to ready-made texts
 * and flags, without touching a widget or service. make() takes the state's sentence from
 * launchAtLoginDetailFor() and derives each switch flag by comparing the state with a single
 * value.
 */
#include "Views/Settings/Pages/GeneralSettingsPresentation.h"

namespace {

std::string launchAtLoginDetailFor(LaunchAtLoginController::State state)
{
    using State = LaunchAtLoginController::State;
    switch (state) {
    case State::disabled: return "Start Orvane automatically after you sign in.";
    case State::enabled: return "Orvane starts automatically after you sign in.";
    case State::requiresApproval: return "Allow Orvane in your desktop settings to finish enabling it.";
    case State::unavailable: return "Launch at login is unavailable in this build.";
    }
    // Reached only by a value that no case names; the detail is then empty.
    return {};
}

} // namespace

GeneralSettingsPresentation GeneralSettingsPresentation::make(LaunchAtLoginController::State state,
                                                              std::optional<std::string> launchAtLoginError,
                                                              bool keepOpen)
{
    using State = LaunchAtLoginController::State;
    // requiresApproval reads as off but keeps the switch usable and adds the approval row.
    return {
        .launchAtLoginDetail = launchAtLoginDetailFor(state),
        .launchAtLoginOn = state == State::enabled,
        .launchAtLoginSwitchEnabled = state != State::unavailable,
        .showsApprovalRow = state == State::requiresApproval,
        .launchAtLoginError = std::move(launchAtLoginError),
        .keepOpenSymbol = keepOpen ? "lock.fill" : "lock.open",
        .keepOpenSymbolAccented = keepOpen,
    };
}
