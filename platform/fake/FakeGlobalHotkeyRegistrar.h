#pragma once

#include "TarrowKit/System/GlobalHotkeyRegistrar.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// A registrar for tests: it records every call, answers each registration with the next
// scripted status (success when none is left), and presses or loses shortcuts by id when
// the test says. Its binding is whatever the test sets (`setBinding`), told to the handler.
class FakeGlobalHotkeyRegistrar final : public GlobalHotkeyRegistrar {
public:
    struct Held {
        std::uint32_t keyCode = 0;
        std::uint32_t modifiers = 0;
        Purpose purpose;
    };

    std::int32_t installStatus = success;
    std::vector<std::int32_t> scriptedStatuses;

    int installs = 0;
    int removals = 0;
    // The ids of every registration attempt, refused or not, in order.
    std::vector<std::uint32_t> attemptedIds;
    std::vector<std::uint32_t> unregisteredIds;
    std::map<std::uint32_t, Held> held;
    int desktopSettingsShown = 0;

    bool handlersInstalled() const { return static_cast<bool>(pressed_); }

    std::int32_t installHandlers(PressHandler pressed, LossHandler lost) override
    {
        ++installs;
        if (installStatus != success) {
            return installStatus;
        }
        pressed_ = std::move(pressed);
        lost_ = std::move(lost);
        return success;
    }

    void removeHandlers() override
    {
        ++removals;
        pressed_ = {};
        lost_ = {};
    }

    std::int32_t registerHotkey(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t id,
                                const Purpose& purpose) override
    {
        attemptedIds.push_back(id);
        std::int32_t status = success;
        if (!scriptedStatuses.empty()) {
            status = scriptedStatuses.front();
            scriptedStatuses.erase(scriptedStatuses.begin());
        }
        if (status == success) {
            held[id] = Held{keyCode, modifiers, purpose};
        }
        return status;
    }

    void unregisterHotkey(std::uint32_t id) override
    {
        unregisteredIds.push_back(id);
        held.erase(id);
    }

    // Presses the shortcut held under `id`; like the desktop, an id the registrar does not
    // hold still reaches the handler when `evenIfNotHeld`.
    void press(std::uint32_t id, bool evenIfNotHeld = false)
    {
        if (pressed_ && (evenIfNotHeld || held.contains(id))) {
            const PressHandler handler = pressed_;
            handler(id);
        }
    }

    // Presses whatever is held as this combination.
    void press(std::uint32_t keyCode, std::uint32_t modifiers)
    {
        for (const auto& [id, combination] : held) {
            if (combination.keyCode == keyCode && combination.modifiers == modifiers) {
                press(id);
                return;
            }
        }
    }

    GlobalHotkeyBinding binding() const override { return binding_; }
    void setBindingHandler(BindingHandler changed) override { bindingChanged_ = std::move(changed); }
    void showDesktopSettings() override { ++desktopSettingsShown; }

    // Changes the binding and tells the handler.
    void setBinding(GlobalHotkeyBinding binding)
    {
        binding_ = std::move(binding);
        if (bindingChanged_) {
            const BindingHandler handler = bindingChanged_;
            handler();
        }
    }

    void lose(std::uint32_t id, std::int32_t status)
    {
        held.erase(id);
        if (lost_) {
            const LossHandler handler = lost_;
            handler(id, status);
        }
    }

private:
    PressHandler pressed_;
    LossHandler lost_;
    GlobalHotkeyBinding binding_;
    BindingHandler bindingChanged_;
};
