/*
 * Gives an AppDelegate the services it asks its platform for without a desktop, a tray or stored
 * settings. Tests script or read the public members directly and move time through the manual
 * clock. Status items write into a record the platform also holds, so what was shown can still be
 * read after an item is gone. Several accessors hand out references or pointers into this object,
 * so it must outlive the delegate that uses them.
 */
#pragma once

#include "TarrowAnimation/TarrowFrameClock.h"
#include "TarrowApp/TarrowPlatform.h"
#include "TarrowApp/TarrowStatusItem.h"
#include "TarrowKit/App/TarrowActivationPolicy.h"
#include "TarrowKit/System/TarrowKeyboardMapping.h"
#include "TarrowSurface/TarrowScreens.h"
#include "fake/FakeGlobalHotkeyRegistrar.h"
#include "fake/InMemoryUserDefaults.h"
#include "fake/ManualClock.h"

#include "../TarrowKit/System/FakeTarrowDisplayIdentities.h"
#include "../TarrowSurface/FakeTarrowPanelWindowFactory.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// A status item that records what it is given; the test chooses items through `onChoice`.
class RecordingStatusItem final : public TarrowStatusItem {
public:
    // Menus are kept in the order given: the size tells how often the menu was set, and the last
    // entry is the current one.
    struct Record {
        int shows = 0;
        std::string tooltip;
        std::vector<TarrowStatusMenu> menus;
    };

    explicit RecordingStatusItem(std::shared_ptr<Record> record) : record_(std::move(record)) {}
    void show(const QIcon&, const std::string& tooltip) override
    {
        ++record_->shows;
        record_->tooltip = tooltip;
    }
    void setMenu(const TarrowStatusMenu& menu) override { record_->menus.push_back(menu); }

private:
    std::shared_ptr<Record> record_;
};

// The platform bundle of fakes: a manual clock, one screen, fake windows and shortcuts, an
// in-memory preferences store (module suites go to it too) and a recording status item.
class FakeTarrowPlatform final : public TarrowPlatform {
public:
    // The list has exactly one entry, so taking its front is valid. The change handler is dropped,
    // so this fake never reports a display change.
    class OneScreen final : public TarrowScreens {
    public:
        std::vector<TarrowScreen> screens() const override
        {
            return {TarrowScreen{.name = "DP-1", .frame = QRect(0, 0, 1000, 800)}};
        }
        std::optional<TarrowScreen> mainScreen() const override { return screens().front(); }
        Subscription observeParameterChanges(std::function<void()>) override { return {}; }
    };

    // Answers each lookup with nothing, so shortcut names have to come from the hotkey itself and
    // not from a keyboard layout.
    class NoKeyboard final : public TarrowKeyboardMapping {
    public:
        std::vector<std::uint32_t> groupBaseKeysyms(std::uint32_t) const override { return {}; }
        std::string text(std::uint32_t) const override { return {}; }
    };

    // Discards the policy; a test that wants to check it needs a recording version.
    class NoPolicy final : public TarrowActivationPolicy {
    public:
        void setPolicy(Policy) override {}
    };

    Clock& clock() override { return clock_; }
    TarrowFrameClock& frameClock() override { return frameClock_; }
    TarrowScreens& screens() override { return screens_; }
    TarrowPanelWindowFactory& panelWindows() override { return windows_; }
    GlobalHotkeyRegistrar& hotkeyRegistrar() override { return registrar; }
    TarrowKeyboardMapping& keyboardMapping() override { return keyboard_; }
    TarrowDisplayIdentities& displayIdentities() override { return identities_; }
    TarrowActivationPolicy& activationPolicy() override { return policy_; }
    UserDefaults& userDefaults() override { return defaults; }
    // The suite name is ignored: each module suite opens the same store as the main preferences.
    // The opener captures this, so it must not be called after the platform is gone.
    TarrowModuleStorage::Opener suiteOpener() override
    {
        return [this](const std::string&) { return &defaults; };
    }
    std::unique_ptr<TarrowStatusItem> makeStatusItem() override
    {
        // Counts over the platform's whole life, and each new item writes to the same record as
        // the one before.
        ++statusItemsMade;
        return std::make_unique<RecordingStatusItem>(statusItem);
    }

    // The same clock as clock(), but with its concrete type, which is what lets a test advance it.
    ManualClock& manualClock() { return clock_; }

    FakeGlobalHotkeyRegistrar registrar;
    InMemoryUserDefaults defaults;
    std::shared_ptr<RecordingStatusItem::Record> statusItem = std::make_shared<RecordingStatusItem::Record>();
    int statusItemsMade = 0;

private:
    // Must stay above frameClock_: members are initialised in the order of declaration, and the
    // frame clock is constructed from this one.
    ManualClock clock_;
    TarrowFrameClock frameClock_{clock_};
    OneScreen screens_;
    FakeTarrowPanelWindowFactory windows_;
    NoKeyboard keyboard_;
    FakeTarrowDisplayIdentities identities_;
    NoPolicy policy_;
};
