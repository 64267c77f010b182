/*
 * Fakes for the services behind the settings pages: a login item held in memory and a real update
 * controller over an updater that counts checks. A test sets the state or failure, lets a page
 * act, and reads the status and counters back.
 */
#pragma once

#include "Ports/LoginItemError.h"
#include "Ports/LoginItemService.h"
#include "Services/Updates/AppUpdateController.h"
#include "Services/Updates/SoftwareUpdateService.h"
#include "Ports/SoftwareUpdater.h"
#include "Ports/UpdateConfiguration.h"
#include "fake/InMemoryUserDefaults.h"

#include <memory>
#include <optional>

// A login item whose status a test sets; registering fails with `failure` when set.
class FakeLoginItemService final : public LoginItemService {
public:
    LoginItemStatus currentStatus = LoginItemStatus::notRegistered;
    std::optional<int> failure;
    int settingsOpened = 0;

    LoginItemStatus status() const override { return currentStatus; }
    void registerLoginItem() override { change(LoginItemStatus::enabled); }
    void unregisterLoginItem() override { change(LoginItemStatus::notRegistered); }
    void openLoginItemsSettings() override { ++settingsOpened; }

private:
    // Throws before it assigns, so a failed change leaves the status as it was. Unregistering
    // comes through here too and fails in the same way, until the test clears failure.
    void change(LoginItemStatus result)
    {
        if (failure) {
            throw LoginItemError(*failure);
        }
        currentStatus = result;
    }
};

// An update controller over an updater that only counts the checks the person asks for.
struct FakeUpdates {
    class Updater final : public SoftwareUpdater {
    public:
        explicit Updater(int& interactiveChecks) : interactiveChecks_(interactiveChecks) {}
        void setDelegate(SoftwareUpdaterDelegate*) override {}
        void start() override {}
        void checkForUpdateInformation() override {}
        void checkForUpdates() override { ++interactiveChecks_; }

    private:
        // Refers to the counter in FakeUpdates, because the updater itself is handed over to the
        // service, where a test cannot read it.
        int& interactiveChecks_;
    };

    static UpdateConfiguration validConfiguration()
    {
        return {"https://updates.example.org/feed.xml", "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo="};
    }

    explicit FakeUpdates(UpdateConfiguration configuration = validConfiguration())
        : controller(
            std::make_unique<SoftwareUpdateService>(configuration, std::make_unique<Updater>(interactiveChecks)),
            AppUpdateDismissalStore(defaults))
    {
    }

    // Stays above controller, together with defaults: the controller is built from a reference to
    // this counter and a store over defaults, and it is destroyed before them.
    int interactiveChecks = 0;
    InMemoryUserDefaults defaults;
    AppUpdateController controller;
};
