/*
 * Tests the update check from its configuration to the state the app shows, without a network or a
 * real updater. The service drives a fake updater that only records calls, and the tests then play
 * the updater's part by calling the service's delegate methods, such as didFindValidUpdate and
 * didFinishUpdateCycle. Results are read from the controller, which owns the service. A check
 * counts as running until its cycle is finished, so the tests end one cycle before they expect the
 * next to start.
 */
#include "fake/InMemoryUserDefaults.h"
#include "Services/Updates/AppUpdateController.h"
#include "Ports/AppcastItem.h"
#include "Services/Updates/SoftwareUpdateService.h"
#include "Ports/SoftwareUpdater.h"
#include "Ports/SoftwareUpdaterDelegate.h"
#include "Ports/UpdateConfiguration.h"
#include "Ports/UpdateConfigurationValidator.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::string validKey = "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo="; // 32 bytes

// Starts no real check and never reports back. Its counters live in a shared Calls object because
// the service takes ownership of the updater, while the test still has to read them.
class FakeSoftwareUpdater final : public SoftwareUpdater {
public:
    struct Calls {
        bool started = false;
        int background = 0;
        int interactive = 0;
    };

    explicit FakeSoftwareUpdater(std::shared_ptr<Calls> calls) : calls_(std::move(calls)) {}

    void setDelegate(SoftwareUpdaterDelegate* delegate) override { delegate_ = delegate; }
    void start() override { calls_->started = true; }
    void checkForUpdateInformation() override { ++calls_->background; }
    void checkForUpdates() override { ++calls_->interactive; }

private:
    SoftwareUpdaterDelegate* delegate_ = nullptr;
    std::shared_ptr<Calls> calls_;
};

// Takes the display version first, the reverse of the field order in AppcastItem: item("2.1",
// "215") has displayVersion 2.1 and version 215. The other fields are fixed filler that the tests
// do not vary.
AppcastItem item(std::string displayVersion, std::string version)
{
    return AppcastItem{.version = std::move(version),
                       .displayVersion = std::move(displayVersion),
                       .title = "Orvane update",
                       .itemDescription = "Fixes.",
                       .enclosureURL = "https://updates.example.org/orvane.tar.gz",
                       .enclosureLength = 10,
                       .signature = std::string(64, 's')};
}

class SoftwareUpdateServiceTest : public testing::Test {
protected:
    // Must run before service() or `controller` is used, since the fixture starts with no
    // controller. A second call replaces the controller and service but keeps `calls` and
    // `defaults`, so counts carry over unless the test resets them.
    void make(UpdateConfiguration configuration = {"https://updates.example.org/feed.xml", validKey})
    {
        auto service =
            std::make_unique<SoftwareUpdateService>(configuration, std::make_unique<FakeSoftwareUpdater>(calls));
        controller = std::make_unique<AppUpdateController>(std::move(service), AppUpdateDismissalStore(defaults));
    }
    SoftwareUpdateService& service() { return controller->service(); }

    std::shared_ptr<FakeSoftwareUpdater::Calls> calls = std::make_shared<FakeSoftwareUpdater::Calls>();
    // Declared before `controller` and so destroyed after it; dismissals made through the
    // controller's store are written here.
    InMemoryUserDefaults defaults;
    std::unique_ptr<AppUpdateController> controller;
};

} // namespace

TEST(UpdateConfigurationValidator, AcceptsHTTPSOrLoopbackHTTPAndA32ByteKey)
{
    // No issue means the configuration is accepted. Plain HTTP passes only for the loopback hosts
    // here. With both values empty the answer is noFeed, so the feed is judged before the key.
    // Valid base64 is not enough for a key: eight characters with one pad hold five bytes, not 32.
    const struct {
        const char* feed;
        std::string key;
        std::optional<UpdateConfigurationIssue> issue;
    } cases[] = {
        {"https://updates.example.org/feed.xml", validKey, std::nullopt},
        {"http://localhost:8123/any/path.xml", validKey, std::nullopt},
        {"http://127.0.0.1/feed", validKey, std::nullopt},
        {"http://[::1]:9000/feed", validKey, std::nullopt},
        {"http://updates.example.org/feed.xml", validKey, UpdateConfigurationIssue::invalidFeed},
        {"https://$(UPDATE_HOST)/feed.xml", validKey, UpdateConfigurationIssue::invalidFeed},
        {"", validKey, UpdateConfigurationIssue::noFeed},
        {"", "", UpdateConfigurationIssue::noFeed},
        {"ftp://updates.example.org/feed.xml", validKey, UpdateConfigurationIssue::invalidFeed},
        {"not a url", validKey, UpdateConfigurationIssue::invalidFeed},
        {"https://updates.example.org/feed.xml", "", UpdateConfigurationIssue::missingPublicKey},
        {"https://updates.example.org/feed.xml", "$(PUBLIC_KEY)", UpdateConfigurationIssue::missingPublicKey},
        {"https://updates.example.org/feed.xml", "c2hvcnQ=", UpdateConfigurationIssue::missingPublicKey},
        {"https://updates.example.org/feed.xml", "not base64 at all!", UpdateConfigurationIssue::missingPublicKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.feed) + " / " + c.key);
        EXPECT_EQ(UpdateConfigurationValidator::issue({c.feed, c.key}), c.issue);
    }
    // Builds name no feed unless configured to.
    EXPECT_EQ(UpdateConfigurationValidator::issue(UpdateConfiguration::buildSettings()),
              UpdateConfigurationIssue::noFeed);
}

TEST_F(SoftwareUpdateServiceTest, ABuildWithoutAValidFeedNeverStartsTheUpdaterAndOnlyAnInvalidOneFailsChecks)
{
    const struct {
        UpdateConfiguration configuration;
        bool hasFeed;
        std::optional<std::string> error;
    } builds[] = {
        {{"", ""}, false, std::nullopt},
        {{"https://updates.example.org/feed.xml", ""}, true, "Couldn’t check for updates. Try again later."},
        {{"http://updates.example.org/feed.xml", validKey}, true, "Couldn’t check for updates. Try again later."},
    };
    for (const auto& build : builds) {
        SCOPED_TRACE(build.configuration.feedURL);
        *calls = {};
        make(build.configuration);
        EXPECT_EQ(service().hasFeed(), build.hasFeed);
        EXPECT_FALSE(calls->started);
        // Forced, so the age of the last probe cannot be the reason that no check starts.
        service().probeIfStale(Date{1000}, true);
        service().checkInteractively();
        EXPECT_EQ(calls->background, 0);
        EXPECT_EQ(calls->interactive, 0);
        EXPECT_EQ(controller->lastCheckError(), build.error);
        EXPECT_FALSE(controller->isChecking());
    }
}

TEST_F(SoftwareUpdateServiceTest, ProbesRunAtMostEverySixHoursUnlessForced)
{
    make();
    EXPECT_TRUE(calls->started);
    const Date start{1'000'000};
    service().probeIfStale(start, false);
    EXPECT_EQ(calls->background, 1);
    EXPECT_TRUE(controller->isChecking());

    // Forcing overrides the six-hour wait but not a check in progress, so the count stays at 1.
    service().probeIfStale(start, true); // a check is running
    EXPECT_EQ(calls->background, 1);
    service().didNotFindUpdate();
    service().didFinishUpdateCycle(std::nullopt);

    service().probeIfStale(start.addingSeconds(5 * 3600), false);
    EXPECT_EQ(calls->background, 1);
    service().probeIfStale(start.addingSeconds(5 * 3600), true);
    EXPECT_EQ(calls->background, 2);
    service().didFinishUpdateCycle(std::nullopt);

    // Six hours after the forced probe.
    service().probeIfStale(start.addingSeconds(11 * 3600), false);
    // The forced probe at five hours became the new starting point, and 11 - 5 is exactly six
    // hours, which is already enough.
    EXPECT_EQ(calls->background, 3);
    service().didFinishUpdateCycle(std::nullopt);

    // The clock was set back: the last start lies in the future, and the probe runs.
    service().probeIfStale(start, false);
    EXPECT_EQ(calls->background, 4);
    service().didFinishUpdateCycle(std::nullopt);

    // A check the person asked for does not push the next probe back.
    service().checkInteractively();
    service().didFinishUpdateCycle(std::nullopt);
    // Still the time of the probe that ran after the clock was set back; the interactive check
    // left it alone.
    EXPECT_EQ(service().lastProbeStartedAt(), start);
}

TEST_F(SoftwareUpdateServiceTest, ChecksThePersonAskedForSayWhatTheyFound)
{
    make();
    service().checkInteractively();
    EXPECT_EQ(calls->interactive, 1);
    service().didFindValidUpdate(item("2.1", "215"));
    service().didFinishUpdateCycle(std::nullopt);
    EXPECT_EQ(controller->lastManualCheckMessage(), "Orvane 2.1 is available.");
    EXPECT_EQ(controller->presentationState(), AppUpdatePresentationState::shelf);
    EXPECT_FALSE(controller->isChecking());

    service().checkInteractively();
    // Finding nothing also withdraws the 2.1 update found by the check before, which hides the
    // presentation.
    service().didNotFindUpdate();
    service().didFinishUpdateCycle(std::nullopt);
    EXPECT_EQ(controller->lastManualCheckMessage(), "You’re using the latest version of Orvane.");
    EXPECT_EQ(controller->availableUpdate(), std::nullopt);
    EXPECT_EQ(controller->presentationState(), AppUpdatePresentationState::hidden);
    EXPECT_EQ(controller->lastCheckError(), std::nullopt);

    service().checkInteractively();
    service().didFindValidUpdate(item("2.2", "220"));
    // An error at the end of the cycle outweighs the update found during it: no message is set,
    // and the person sees a general text instead of the updater's own.
    service().didFinishUpdateCycle("The feed answered with status 500.");
    EXPECT_EQ(controller->lastManualCheckMessage(), std::nullopt);
    EXPECT_EQ(controller->lastCheckError(), "Couldn’t check for updates. Try again later.");

    // A background probe that finds an update sets no message.
    service().probeIfStale(Date{1}, true);
    // Starting a new check clears the error of the last one, before any result is in.
    EXPECT_EQ(controller->lastCheckError(), std::nullopt);
    service().didFindValidUpdate(item("2.3", "230"));
    service().didFinishUpdateCycle(std::nullopt);
    EXPECT_EQ(controller->lastManualCheckMessage(), std::nullopt);
    EXPECT_EQ(controller->availableUpdate()->version, "2.3");
}

TEST_F(SoftwareUpdateServiceTest, ADismissedUpdateShowsAsReminderUntilANewerOneArrives)
{
    make();
    service().didFindValidUpdate(item("2.1", "215"));
    ASSERT_EQ(controller->presentationState(), AppUpdatePresentationState::shelf);
    controller->dismissalStore().dismiss(*controller->availableUpdate());
    // The stored identity joins display version and version, so a change in either makes a
    // different update. That is why 2.1 with 215 comes back as a reminder, while 2.2 with 220 gets
    // the shelf again.
    EXPECT_EQ(defaults.stringValue("orvane.update.dismissedIdentity"), "2.1|215");

    service().didFindValidUpdate(item("2.1", "215"));
    EXPECT_EQ(controller->presentationState(), AppUpdatePresentationState::reminder);
    service().didFindValidUpdate(item("2.2", "220"));
    EXPECT_EQ(controller->presentationState(), AppUpdatePresentationState::shelf);
}

TEST(AppUpdate, FillsAMissingTitleAndSummary)
{
    auto bare = item("2.1", "215");
    bare.title.reset();
    bare.itemDescription.reset();
    // The title is built from the display version, not from 215, and the summary falls back to a
    // fixed sentence.
    EXPECT_EQ(AppUpdate::fromAppcastItem(bare),
              (AppUpdate{"2.1", "215", "Orvane 2.1", "A new version is ready to download and install."}));
}
