#include "ManualTime.h"
#include "../ViewContextFixture.h"

#include "Services/Updates/AppUpdateController.h"
#include "Ports/AppcastItem.h"
#include "Services/Updates/SoftwareUpdateService.h"
#include "Ports/SoftwareUpdater.h"
#include "Ports/UpdateConfiguration.h"
#include "TarrowSurface/TarrowAttachedAccessoryContent.h"
#include "Views/Updates/AppUpdatePrompt.h"
#include "Views/Updates/AppUpdateShelfRow.h"
#include "Views/Updates/AppUpdateShelfView.h"
#include "Views/Updates/AppUpdateTopBarButton.h"
#include "Views/Updates/UpdateDismissButton.h"
#include "Views/Updates/UpdatePrimaryButton.h"
#include "fake/InMemoryUserDefaults.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

class PromptTestUpdater final : public SoftwareUpdater {
public:
    explicit PromptTestUpdater(int& interactiveChecks) : interactiveChecks_(interactiveChecks) {}

    void setDelegate(SoftwareUpdaterDelegate*) override {}
    void start() override {}
    void checkForUpdateInformation() override {}
    void checkForUpdates() override { ++interactiveChecks_; }

private:
    int& interactiveChecks_;
};

AppcastItem promptTestItem(const std::string& displayVersion, const std::string& version)
{
    return AppcastItem{.version = version,
                       .displayVersion = displayVersion,
                       .title = std::nullopt,
                       .itemDescription = std::nullopt,
                       .enclosureURL = "https://updates.example.org/orvane.tar.gz",
                       .enclosureLength = 10,
                       .signature = std::string(64, 's')};
}

class AppUpdatePromptTest : public testing::Test {
protected:
    // A controller over the same defaults, as after a relaunch.
    std::unique_ptr<AppUpdateController> makeController()
    {
        auto service = std::make_unique<SoftwareUpdateService>(
            UpdateConfiguration{"https://updates.example.org/feed.xml", "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo="},
            std::make_unique<PromptTestUpdater>(interactiveChecks));
        return std::make_unique<AppUpdateController>(std::move(service), AppUpdateDismissalStore(defaults));
    }

    // What a background check reports.
    static void find(AppUpdateController& updates, const std::optional<AppcastItem>& item)
    {
        updates.service().probeIfStale(Date::now(), true);
        if (item) {
            updates.service().didFindValidUpdate(*item);
        } else {
            updates.service().didNotFindUpdate();
        }
        updates.service().didFinishUpdateCycle(std::nullopt);
    }

    ViewContextFixture fixture;
    InMemoryUserDefaults defaults;
    int interactiveChecks = 0;
};

void sendClick(QWidget& widget, QPoint at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

void sendHover(QWidget& widget, bool entering)
{
    if (entering) {
        const QPointF centre = QRectF(widget.rect()).center();
        QEnterEvent enter(centre, centre, widget.mapToGlobal(centre));
        QApplication::sendEvent(&widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&widget, &leave);
    }
}

} // namespace

TEST_F(AppUpdatePromptTest, EachStateShowsAtMostOnePromptAndTheViewsFollowOnTheNextTurn)
{
    const AppUpdate update{.version = "2.1", .build = "215", .title = "Orvane 2.1", .summary = ""};
    const struct {
        std::optional<AppUpdate> update;
        AppUpdatePresentationState state;
        AppUpdatePrompt prompt;
    } cases[] = {
        {std::nullopt, AppUpdatePresentationState::hidden, {}},
        {std::nullopt, AppUpdatePresentationState::shelf, {}},
        {std::nullopt, AppUpdatePresentationState::reminder, {}},
        {update, AppUpdatePresentationState::hidden, {.shelfVersion = "2.1"}},
        {update, AppUpdatePresentationState::shelf, {.shelfVersion = "2.1", .isShelfPresented = true}},
        // The shelf keeps its row while its card goes.
        {update, AppUpdatePresentationState::reminder, {.shelfVersion = "2.1", .reminderVersion = "2.1"}},
    };
    auto updates = makeController();
    AppUpdateShelfView shelf(*updates, fixture.frameClock);
    AppUpdateTopBarButton button(*updates, fixture.frameClock);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.update ? "update, state " : "none, state ") << static_cast<int>(c.state));
        EXPECT_EQ(AppUpdatePrompt::of(c.update, c.state), c.prompt);

        updates->availableUpdate = c.update;
        updates->presentationState = c.state;
        fixture.advance(0.5);
        EXPECT_EQ(shelf.prompt(), c.prompt);
        EXPECT_EQ(shelf.accessoryContent()->isPresented(), c.prompt.isShelfPresented);
        EXPECT_EQ(TarrowAttachedAccessoryContent::presentationRequest(&shelf), c.prompt.isShelfPresented);
        EXPECT_EQ(shelf.row()->version(), c.prompt.shelfVersion);
        EXPECT_EQ(shelf.sizeHint(), QSize(492, c.prompt.shelfVersion ? 34 : 0));
        EXPECT_EQ(button.isOffered(), c.prompt.reminderVersion.has_value());
        EXPECT_EQ(button.sizeHint(), c.prompt.reminderVersion ? QSize(26, 26) : QSize(0, 0))
            << "an absent button takes no room in the top bar";
    }
}

TEST_F(AppUpdatePromptTest, AnAbsentTopBarButtonStaysHiddenSoScreenReadersMeetNoEmptyButton)
{
    const AppUpdate update{.version = "2.1", .build = "215", .title = "Orvane 2.1", .summary = ""};
    auto updates = makeController();
    QWidget topBar;
    auto* button = new AppUpdateTopBarButton(*updates, fixture.frameClock, &topBar);
    topBar.show();
    button->show(); // as the top bar shows its trailing items
    EXPECT_FALSE(button->isVisible());

    updates->availableUpdate = update;
    updates->presentationState = AppUpdatePresentationState::reminder;
    fixture.advance(0.5);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->accessibleLabel(), "Update Orvane to version 2.1");

    updates->presentationState = AppUpdatePresentationState::hidden;
    runPendingEvents();
    EXPECT_TRUE(button->isVisible()) << "it fades out first";
    fixture.advance(1);
    EXPECT_FALSE(button->isVisible());
}

TEST_F(AppUpdatePromptTest, RemindLaterSurvivesANewControllerAndANewBuildReopensTheShelf)
{
    {
        auto updates = makeController();
        AppUpdateShelfView shelf(*updates, fixture.frameClock);
        AppUpdateTopBarButton button(*updates, fixture.frameClock);
        find(*updates, promptTestItem("2.1", "215"));
        runPendingEvents();
        ASSERT_TRUE(shelf.prompt().isShelfPresented);
        EXPECT_FALSE(button.isOffered());

        shelf.row()->dismissButton()->click();
        EXPECT_EQ(defaults.stringValue("orvane.update.dismissedIdentity"), "2.1|215");
        EXPECT_EQ(updates->presentationState(), AppUpdatePresentationState::reminder);
        EXPECT_TRUE(shelf.prompt().isShelfPresented) << "the views change on the next turn, not inside the click";
        runPendingEvents();
        EXPECT_FALSE(shelf.accessoryContent()->isPresented());
        EXPECT_EQ(shelf.row()->version(), "2.1");
        EXPECT_TRUE(button.isOffered());
        EXPECT_EQ(button.toolTip().toStdString(),
                  Qt::convertFromPlainText("Update Orvane to 2.1", Qt::WhiteSpaceNormal).toStdString());
        EXPECT_EQ(button.accessibleName(), "Update Orvane to version 2.1");
    }
    // After a relaunch the same update comes back as the button, and another build of the same
    // version reopens the shelf.
    const struct {
        const char* version;
        const char* build;
        AppUpdatePresentationState state;
    } relaunches[] = {
        {"2.1", "215", AppUpdatePresentationState::reminder},
        {"2.1", "216", AppUpdatePresentationState::shelf},
        {"2.2", "215", AppUpdatePresentationState::shelf},
    };
    for (const auto& relaunch : relaunches) {
        SCOPED_TRACE(std::string(relaunch.version) + " build " + relaunch.build);
        auto updates = makeController();
        AppUpdateShelfView shelf(*updates, fixture.frameClock);
        AppUpdateTopBarButton button(*updates, fixture.frameClock);
        find(*updates, promptTestItem(relaunch.version, relaunch.build));
        runPendingEvents();
        EXPECT_EQ(updates->presentationState(), relaunch.state);
        EXPECT_EQ(shelf.accessoryContent()->isPresented(), relaunch.state == AppUpdatePresentationState::shelf);
        EXPECT_EQ(button.isOffered(), relaunch.state == AppUpdatePresentationState::reminder);
    }
}

TEST_F(AppUpdatePromptTest, RemindLaterAfterTheUpdateWentChangesAndStoresNothing)
{
    auto updates = makeController();
    AppUpdateShelfView shelf(*updates, fixture.frameClock);
    find(*updates, promptTestItem("2.1", "215"));
    runPendingEvents();
    // A check finds nothing just before the press lands: the shelf still shows its button.
    find(*updates, std::nullopt);
    shelf.row()->dismissButton()->click();
    EXPECT_FALSE(defaults.stringValue("orvane.update.dismissedIdentity").has_value());
    EXPECT_EQ(updates->presentationState(), AppUpdatePresentationState::hidden);
    runPendingEvents();
    EXPECT_EQ(shelf.sizeHint(), QSize(492, 0));
    EXPECT_FALSE(TarrowAttachedAccessoryContent::presentationRequest(&shelf).value());
}

TEST_F(AppUpdatePromptTest, UpdateButtonsOnlyAskForACheckThePersonStarted)
{
    auto updates = makeController();
    AppUpdateShelfView shelf(*updates, fixture.frameClock);
    AppUpdateTopBarButton button(*updates, fixture.frameClock);
    button.show();
    button.click();
    EXPECT_EQ(interactiveChecks, 0) << "an absent button does nothing";

    find(*updates, promptTestItem("2.1", "215"));
    runPendingEvents();
    shelf.row()->updateButton()->click();
    EXPECT_EQ(interactiveChecks, 1);
    EXPECT_EQ(updates->presentationState(), AppUpdatePresentationState::shelf) << "no state of their own";

    AppUpdatePrompt::remindLater(*updates);
    runPendingEvents();
    fixture.advance(0.5);
    button.resize(button.sizeHint());
    sendClick(button, QPoint(1, 1));
    EXPECT_EQ(interactiveChecks, 1) << "the circle's corner is no part of the button";
    sendClick(button, QPoint(13, 13));
    EXPECT_EQ(interactiveChecks, 2);
    EXPECT_EQ(updates->presentationState(), AppUpdatePresentationState::reminder);
}

TEST_F(AppUpdatePromptTest, FeedVersionsAreShownAsPlainTextAndCutShortWhenLong)
{
    auto updates = makeController();
    AppUpdateShelfView shelf(*updates, fixture.frameClock);
    AppUpdateTopBarButton button(*updates, fixture.frameClock);
    shelf.show();
    updates->availableUpdate = AppUpdate{.version = "<b>3.0</b> &amp;", .build = "300", .title = "", .summary = ""};
    updates->presentationState = AppUpdatePresentationState::shelf;
    runPendingEvents();
    shelf.resize(shelf.sizeHint());
    EXPECT_EQ(shelf.row()->drawnTitle(), "Orvane <b>3.0</b> &amp;");
    updates->presentationState = AppUpdatePresentationState::reminder;
    runPendingEvents();
    EXPECT_TRUE(button.toolTip().contains("&lt;b&gt;3.0&lt;/b&gt; &amp;amp;")) << button.toolTip().toStdString();

    updates->availableUpdate = AppUpdate{.version = std::string(400, '9'), .build = "1", .title = "", .summary = ""};
    runPendingEvents();
    const QString drawn = shelf.row()->drawnTitle();
    EXPECT_TRUE(drawn.startsWith("Orvane 999")) << drawn.toStdString();
    EXPECT_TRUE(drawn.endsWith(QChar(0x2026))) << "a long version is cut short";
    EXPECT_LT(shelf.row()->updateButton()->geometry().right(), shelf.row()->dismissButton()->geometry().left());
    EXPECT_EQ(shelf.row()->dismissButton()->geometry().right(), 491) << "the buttons keep their places";
}

TEST_F(AppUpdatePromptTest, AnUpdateFoundAfterTheRowWasLaidOutPlacesItsButtons)
{
    AppUpdateShelfRow row([] {}, [] {}, fixture.frameClock);
    row.resize(491, static_cast<int>(AppUpdateShelfRow::height));
    row.show();
    runPendingEvents();
    row.setVersion("3.0");
    EXPECT_EQ(row.dismissButton()->geometry().right(), 490);
    EXPECT_GT(row.updateButton()->width(), 0);
    EXPECT_LT(row.updateButton()->geometry().right(), row.dismissButton()->geometry().left());
    EXPECT_EQ(row.drawnTitle(), "Orvane 3.0");
}

TEST_F(AppUpdatePromptTest, UpdateTitleIsBlackOnALightAccentAndWhiteOnADarkOne)
{
    const struct {
        QColor accent;
        QColor title;
    } cases[] = {
        {QColor::fromRgbF(0.77f, 0.91f, 0.36f), Qt::black}, // lime
        {QColor::fromRgbF(0.95f, 0.65f, 0.35f), Qt::black}, // amber
        {QColor::fromRgbF(0.29f, 0.55f, 1.0f), Qt::white},  // blue
        {QColor::fromRgbF(0.53f, 0.42f, 1.0f), Qt::white},  // violet
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UpdatePrimaryButton::titleColor(c.accent), c.title) << c.accent.name().toStdString();
    }
}

TEST_F(AppUpdatePromptTest, HoverTintsTheButtonsWithoutChangingTheirSize)
{
    auto updates = makeController();
    AppUpdateShelfView shelf(*updates, fixture.frameClock);
    AppUpdateTopBarButton button(*updates, fixture.frameClock);
    find(*updates, promptTestItem("2.1", "215"));
    AppUpdatePrompt::remindLater(*updates);
    runPendingEvents();
    fixture.advance(0.5);
    ASSERT_EQ(button.presence(), 1);

    UpdateDismissButton& dismiss = *shelf.row()->dismissButton();
    for (TarrowEnvironmentButton* hovered :
         {static_cast<TarrowEnvironmentButton*>(&button), static_cast<TarrowEnvironmentButton*>(&dismiss)}) {
        const QSize size = hovered->sizeHint();
        sendHover(*hovered, true);
        fixture.advance(0.05);
        const double midway = hovered == &button ? button.hoverAmount() : dismiss.hoverAmount();
        EXPECT_GT(midway, 0);
        EXPECT_LT(midway, 1) << "the tint eases in over a tenth of a second";
        fixture.advance(0.1);
        EXPECT_EQ(hovered == &button ? button.hoverAmount() : dismiss.hoverAmount(), 1);
        EXPECT_EQ(hovered->sizeHint(), size);
        sendHover(*hovered, false);
        fixture.advance(0.2);
        EXPECT_EQ(hovered == &button ? button.hoverAmount() : dismiss.hoverAmount(), 0);
    }
}

TEST_F(AppUpdatePromptTest, TheTopBarButtonKeepsItsRoomUntilItHasFadedOut)
{
    auto updates = makeController();
    AppUpdateTopBarButton button(*updates, fixture.frameClock);
    find(*updates, promptTestItem("2.1", "215"));
    AppUpdatePrompt::remindLater(*updates);
    runPendingEvents();
    EXPECT_EQ(button.sizeHint(), QSize(26, 26)) << "appearing takes the room at once";
    EXPECT_LT(button.presence(), 1);
    fixture.advance(0.5);
    EXPECT_EQ(button.presence(), 1);

    find(*updates, std::nullopt);
    runPendingEvents();
    fixture.advance(0.05);
    EXPECT_GT(button.presence(), 0);
    EXPECT_EQ(button.sizeHint(), QSize(26, 26));
    fixture.advance(0.5);
    EXPECT_EQ(button.presence(), 0);
    EXPECT_EQ(button.sizeHint(), QSize(0, 0));

    // One the top bar makes anew while the update is offered shows at once.
    find(*updates, promptTestItem("2.1", "215"));
    runPendingEvents();
    AppUpdateTopBarButton rebuilt(*updates, fixture.frameClock);
    EXPECT_EQ(rebuilt.presence(), 1);
}
