/*
 * Checks the About page in two layers: functions that turn a version or an update state into text,
 * and the page itself, built over a fake updater and a recording browser. The tests that click
 * Check Now run the pending events before they read the status, because the page follows the
 * controller on a later turn of the event loop. They read both ends of the path: the number of
 * checks that reached the updater, and the text the widgets show. The application version is state
 * of the whole process, so a scoped helper sets it and puts it back.
 */
#include "../AppWindowStores.h"
#include "SettingsPageFakes.h"

#include "Ports/AppcastItem.h"
#include "Views/Components/OrvaneSystemColors.h"
#include "Views/Settings/Components/SettingsLabeledRow.h"
#include "Views/Settings/Components/SettingsRowLabel.h"
#include "Views/Settings/Components/SettingsSection.h"
#include "Views/Settings/Components/SettingsSymbolLabel.h"
#include "Views/Settings/Components/SettingsTextStyle.h"
#include "Views/Settings/Pages/AboutSettingsPage.h"
#include "Views/Settings/Pages/AboutUpdatesPresentation.h"
#include "Views/Settings/Pages/AboutVersionText.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using UpdateStatus = AboutUpdatesPresentation::Status;

// Delivers the events already queued, so that a change the controller has announced reaches the
// widgets before a test reads them.
void settleAboutPage()
{
    QCoreApplication::processEvents();
}

// Names the application for one test, as `orvane` does, and puts the earlier name back.
class NamedApplicationVersion {
public:
    // The initializer reads the old version before the body replaces it; the other way round the
    // old name would be lost.
    explicit NamedApplicationVersion(const QString& version) : saved_(QCoreApplication::applicationVersion())
    {
        QCoreApplication::setApplicationVersion(version);
    }
    // Runs on every way out of the scope, also when a failed ASSERT returns from the test early,
    // so later tests do not see this version.
    ~NamedApplicationVersion() { QCoreApplication::setApplicationVersion(saved_); }

private:
    QString saved_;
};

} // namespace

TEST(AboutVersionText, ABlankOrMissingVersionShowsADashAndAnyOtherIsShownAsStored)
{
    // Blank means nothing but whitespace, and that includes U+2028, which is not ASCII. Whitespace
    // around a real version is kept: " 1.4 " follows the space after "Version", so two spaces show
    // before the number.
    const struct {
        std::optional<std::string> version;
        const char* line;
    } cases[] = {
        {std::nullopt, "Version —"}, {"", "Version —"},          {" \t\n\u2028", "Version —"},
        {"1.4.2", "Version 1.4.2"},  {" 1.4 ", "Version  1.4 "},
    };
    for (const auto& expected : cases) {
        EXPECT_EQ(AboutVersionText::make(expected.version), expected.line);
    }

    // The two names nest. `named` saves the empty version that `unset` had set and is destroyed
    // first, so the version from before the test comes back last.
    const NamedApplicationVersion unset{QString()};
    EXPECT_EQ(AboutVersionText::current(), "Version —");
    const NamedApplicationVersion named{QStringLiteral("2.0")};
    EXPECT_EQ(AboutVersionText::current(), "Version 2.0");
}

TEST(AboutUpdatesPresentation, TheButtonFollowsAnyCheckAndTheManualMessageWinsOverAnError)
{
    const std::string error = "Couldn’t check for updates. Try again later.";
    const std::string latest = "You’re using the latest version of Orvane.";
    const std::string checks = "Find, download and verify the latest version of Orvane.";
    const std::string packaged = "This build doesn’t check for updates: they come with your system’s package updates.";
    // Each row expects a whole presentation, so one comparison covers the detail, the button's
    // title, whether it is enabled, and the status. When a message and an error are both present,
    // the message shows with the checkmark and the error is dropped. Without a feed the title
    // stays "Check Now", and only the disabled button tells the difference.
    const struct {
        bool hasFeed;
        bool checking;
        std::optional<std::string> message;
        std::optional<std::string> error;
        AboutUpdatesPresentation shown;
    } cases[] = {
        {true, false, std::nullopt, std::nullopt, {checks, "Check Now", true, std::nullopt}},
        {true, true, std::nullopt, std::nullopt, {checks, "Checking…", false, std::nullopt}},
        {true,
         false,
         latest,
         std::nullopt,
         {checks, "Check Now", true, UpdateStatus{"checkmark.circle.fill", latest, false}}},
        {true,
         false,
         std::nullopt,
         error,
         {checks, "Check Now", true, UpdateStatus{"exclamationmark.triangle.fill", error, true}}},
        {true, false, latest, error, {checks, "Check Now", true, UpdateStatus{"checkmark.circle.fill", latest, false}}},
        {false, false, std::nullopt, std::nullopt, {packaged, "Check Now", false, std::nullopt}},
    };
    for (const auto& expected : cases) {
        // The rows have no names, so a failure prints the button's title and the status text, or
        // "none" where the row expects no status.
        EXPECT_EQ(AboutUpdatesPresentation::make(expected.hasFeed, expected.checking, expected.message, expected.error),
                  expected.shown)
            << expected.shown.buttonTitle << " " << (expected.shown.status ? expected.shown.status->text : "none");
    }
}

TEST(AboutSettingsPage, CheckNowRunsOneCheckAndShowsHowItEnds)
{
    const NamedApplicationVersion named{QStringLiteral("1.4.2")};
    FakeUpdates updates;
    // A page without a website section has no link to open, so it can be built without a browser.
    AboutSettingsPage page(updates.controller, "", nullptr);
    page.show();
    EXPECT_EQ(page.versionLine()->text(), "Version 1.4.2");
    EXPECT_EQ(page.checkButton()->text(), "Check Now");
    // isVisibleTo leaves out whether the page itself is on screen and asks only whether the status
    // would show with it.
    EXPECT_FALSE(page.updateStatus()->isVisibleTo(&page));
    EXPECT_EQ(page.websiteSection(), nullptr) << "no site named: no row";

    page.checkButton()->click();
    settleAboutPage();
    EXPECT_EQ(updates.interactiveChecks, 1);
    EXPECT_EQ(page.checkButton()->text(), "Checking…");
    EXPECT_FALSE(page.checkButton()->isEnabled());
    // Qt ignores click() on a disabled button, so the count stays at 1.
    page.checkButton()->click();
    EXPECT_EQ(updates.interactiveChecks, 1) << "a second check cannot start while one runs";

    // The check stays open until the service reports back, so the test plays that part: first the
    // update found, then the end of the cycle without an error. The message must use the display
    // version, not "143".
    AppcastItem item;
    item.version = "143";
    // Markup in the version tells the text formats apart: a label that read it as rich text would
    // show a bold 1.5 and lose the tags.
    item.displayVersion = "<b>1.5</b>";
    updates.controller.service().didFindValidUpdate(item);
    updates.controller.service().didFinishUpdateCycle(std::nullopt);
    settleAboutPage();
    EXPECT_EQ(page.checkButton()->text(), "Check Now");
    ASSERT_TRUE(page.updateStatus()->isVisibleTo(&page));
    EXPECT_EQ(page.updateStatus()->text()->text(), "Orvane <b>1.5</b> is available.");
    EXPECT_EQ(page.updateStatus()->text()->textFormat(), Qt::PlainText) << "a feed's version is outside text";
    EXPECT_EQ(page.updateStatus()->symbolName(), "checkmark.circle.fill");

    // A background check's error does not hide the manual check's message.
    updates.controller.lastCheckError = std::string("Couldn’t check for updates. Try again later.");
    settleAboutPage();
    EXPECT_EQ(page.updateStatus()->text()->text(), "Orvane <b>1.5</b> is available.");
}

TEST(AboutSettingsPage, ABuildWithoutAFeedSaysUpdatesComeWithThePackagesAndCannotCheck)
{
    const struct {
        UpdateConfiguration configuration;
        const char* detail;
        bool canCheck;
    } builds[] = {
        {FakeUpdates::validConfiguration(), "Find, download and verify the latest version of Orvane.", true},
        {UpdateConfiguration{}, "This build doesn’t check for updates: they come with your system’s package updates.",
         false},
    };
    for (const auto& build : builds) {
        SCOPED_TRACE(build.detail);
        FakeUpdates updates(build.configuration);
        AboutSettingsPage page(updates.controller, "", nullptr);
        page.show();
        EXPECT_EQ(page.checkRow()->label()->detail()->text(), build.detail);
        EXPECT_EQ(page.checkButton()->text(), "Check Now");
        EXPECT_EQ(page.checkButton()->isEnabled(), build.canCheck);
        page.checkButton()->click();
        settleAboutPage();
        EXPECT_EQ(updates.interactiveChecks, build.canCheck ? 1 : 0);
        // Holds for both builds: with a feed the check has begun but not ended, and without one it
        // never began.
        EXPECT_FALSE(page.updateStatus()->isVisibleTo(&page)) << "nothing to report";
    }
}

// The updater is never asked here: the click leaves the count at 0, and the status shows the
// general error text.
TEST(AboutSettingsPage, AnInvalidUpdateConfigurationShowsTheErrorAtOnce)
{
    FakeUpdates updates(UpdateConfiguration{"https://updates.example.org/feed.xml", ""});
    AboutSettingsPage page(updates.controller, "", nullptr);
    page.show();
    page.checkButton()->click();
    settleAboutPage();
    EXPECT_EQ(updates.interactiveChecks, 0);
    ASSERT_TRUE(page.updateStatus()->isVisibleTo(&page));
    EXPECT_EQ(page.updateStatus()->text()->text(), "Couldn’t check for updates. Try again later.");
    // The destructive colour depends on the palette it is resolved against, so the expected value
    // is worked out from the page's palette and not written as a constant.
    EXPECT_EQ(page.updateStatus()->text()->palette().color(QPalette::WindowText),
              OrvaneSystemColors::destructive().resolved(page.palette()));
}

TEST(AboutSettingsPage, TheWebsiteRowShowsOnlyAnHttpsAddressAndOpensItInTheBrowser)
{
    // The title is the host alone, without the path, and an empty title means the address is not
    // shown. The last address has the right scheme but no host, so there is nothing to name.
    const struct {
        const char* url;
        const char* title;
    } cases[] = {
        {"https://orvane.example.org/about", "orvane.example.org"},
        {"", ""},
        {"http://orvane.example.org", ""},
        {"javascript:alert(1)", ""},
        {"https:///path-only", ""},
    };
    for (const auto& expected : cases) {
        EXPECT_EQ(AboutSettingsPage::websiteTitle(expected.url), expected.title) << expected.url;
    }

    FakeUpdates updates;
    AppWindowStores::RecordingBrowser browser;
    // A browser is given here, so the missing section can only come from the http address.
    AboutSettingsPage plain(updates.controller, "http://orvane.example.org", &browser);
    EXPECT_EQ(plain.websiteSection(), nullptr);

    AboutSettingsPage page(updates.controller, "https://orvane.example.org/about", &browser);
    ASSERT_NE(page.websiteLink(), nullptr);
    EXPECT_EQ(page.websiteLink()->text(), "orvane.example.org");
    // The link shows only the host but must open the full address, path included.
    page.websiteLink()->click();
    EXPECT_EQ(browser.pages, std::vector<std::string>{"https://orvane.example.org/about"});
}
