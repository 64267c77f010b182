/*
 * Checks how long a panel stays pinned open on behalf of the views, menus, combo boxes and
 * confirmations inside it. A condition that turns true pins through the broker found in the
 * environment, and one that turns false starts a release delay of about 0.4 s, which a new true
 * cancels. The fixture attaches an environment holding its own broker to the panel, records each
 * change of the pinned state, and supplies a manual clock that the tests move to either side of
 * the delay. Hiding or deleting a view is expected to release at once instead.
 */
#include "TarrowKit/App/Views/TarrowKeepsExpanded.h"

#include "TarrowKit/App/Views/Shared/TarrowConfirmationDialog.h"

#include "TarrowKit/App/AppServices.h"
#include "TarrowKit/App/TarrowEnvironment.h"
#include "TarrowKit/App/TarrowPresentationPinning.h"
#include "TarrowKit/App/TarrowPresentationPinningKey.h"

#include "ManualTime.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QMenu>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// A panel whose module services hold a broker of their own, and a view inside it.
class KeepsExpandedTests : public ::testing::Test {
protected:
    // The broker is registered and the environment attached before any test adds a modifier, so
    // that a view inside the panel finds this broker and not the key's default one.
    KeepsExpandedTests()
    {
        services->register_<TarrowPresentationPinningKey>(broker);
        TarrowEnvironmentValues values;
        values.appServices = services;
        environment.emplace(values);
        environment->attachTo(&panel);
        pinChanges = broker->pinChanges().sink([this](bool pinned) { changes.push_back(pinned); });
        // Drops whatever the sink received on subscribing, so that `changes` holds only what a
        // test causes.
        changes.clear();
        panel.resize(200, 100);
        panel.show();
    }

    // Deletes the direct children only: each takes its own children with it, and listing those as
    // well would delete them twice.
    ~KeepsExpandedTests() override
    {
        // Waits cancelled by the views' end finish while the clock is there.
        qDeleteAll(panel.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
        runPendingEvents();
    }

    double elapsed() const { return std::chrono::duration<double>(clock.now() - start).count(); }

    // Declared first and so destroyed last of the members, since the waits made by the views run
    // on it.
    ManualClock clock;
    Clock::Instant start = clock.now();
    std::shared_ptr<TarrowPresentationPinning> broker = TarrowPresentationPinning::make();
    std::shared_ptr<AppServices> services = std::make_shared<AppServices>();
    // Optional because it is built in the constructor's body, once the services have their broker.
    std::optional<TarrowEnvironment> environment;
    QWidget panel;
    // Owned by the panel. A test that deletes it must also clear this pointer.
    QWidget* view = new QWidget(&panel);
    std::vector<bool> changes;
    // Declared after `changes`, which its callback writes to, so it is destroyed while that list
    // still exists.
    Subscription pinChanges;
};

TEST_F(KeepsExpandedTests, AViewShownWithItsConditionTruePinsAtOnceAndReleasesOnlyAfterTheDelay)
{
    Published<bool> condition(true);
    auto* modifier = TarrowKeepsExpanded::whileTrue(view, condition, clock);
    EXPECT_TRUE(broker->isPinned());
    EXPECT_EQ(broker->activeReasons(), (std::vector<std::string_view>{"view-modifier"}));

    condition = false;
    EXPECT_TRUE(modifier->isReleasePending());
    // Stops at 0.395 s and then at 0.405 s, so the release must fall between the two, around 0.4
    // s.
    advanceInSteps(clock, 0.395);
    EXPECT_TRUE(broker->isPinned()) << "still pinned at " << elapsed();
    advanceInSteps(clock, 0.01);
    EXPECT_FALSE(broker->isPinned());
    EXPECT_FALSE(modifier->holdsPin());
    EXPECT_FALSE(modifier->isReleasePending());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(KeepsExpandedTests, AConditionFlippingBackWithinTheDelayKeepsTheSamePinThroughout)
{
    Published<bool> condition(false);
    auto* modifier = TarrowKeepsExpanded::whileTrue(view, condition, clock);
    EXPECT_FALSE(broker->isPinned());
    condition = true;
    condition = false;
    // Still inside the delay, so the true that follows must cancel the release and keep the pin
    // that is already held.
    advanceInSteps(clock, 0.3);
    condition = true;
    EXPECT_FALSE(modifier->isReleasePending());
    // Repeating a value is no change: it neither restarts nor cancels anything.
    condition = true;
    // Much longer than the delay: a release that had survived the cancelling would show up in
    // `changes` by now.
    advanceInSteps(clock, 1);
    EXPECT_TRUE(broker->isPinned());
    EXPECT_EQ(changes, (std::vector<bool>{true})) << "no release and no second pin";
    condition = false;
    // The release counts from the first false: 0.2 + 0.21 = 0.41 s is past the delay. Had the
    // repeated false restarted it, only 0.21 s would have gone by and the pin would still hold.
    advanceInSteps(clock, 0.2);
    condition = false;
    advanceInSteps(clock, 0.21);
    EXPECT_FALSE(broker->isPinned()) << "a repeated false does not push the release back";
    EXPECT_EQ(clock.sleeperCount(), 0U);
}

// Crosses two ways of going away, hidden or destroyed, with two states of the pin, held or waiting
// for its release. In all four the pin must drop without the clock moving.
TEST_F(KeepsExpandedTests, DisappearingReleasesAtOnceAndLeavesNoTaskBehind)
{
    struct Case {
        std::string name;
        bool releasePending;
        bool destroyView;
    };
    for (const Case& test : std::vector<Case>{
             {"hidden while pinned", false, false},
             {"hidden while releasing", true, false},
             {"destroyed while pinned", false, true},
             {"destroyed while releasing", true, true},
         }) {
        SCOPED_TRACE(test.name);
        auto* shown = new QWidget(&panel);
        shown->show();
        Published<bool> condition(true);
        TarrowKeepsExpanded::whileTrue(shown, condition, clock);
        if (test.releasePending) {
            condition = false;
            // The wait reaches the clock through the event loop, so it is counted only after
            // pending events have run.
            runPendingEvents();
            EXPECT_EQ(clock.sleeperCount(), 1U);
        }
        ASSERT_TRUE(broker->isPinned());
        if (test.destroyView) {
            delete shown;
        } else {
            shown->hide();
        }
        EXPECT_FALSE(broker->isPinned());
        // A cancelled wait also leaves the clock through the event loop. The pin itself was
        // already gone before this.
        runPendingEvents();
        EXPECT_EQ(clock.sleeperCount(), 0U);
        if (!test.destroyView) {
            // Shown again with the condition still true, it pins again.
            shown->show();
            // In the releasing case the condition was left false, so showing the view again must
            // not pin. In the other it is still true and must pin.
            EXPECT_EQ(broker->isPinned(), !test.releasePending);
            delete shown;
            EXPECT_FALSE(broker->isPinned());
        }
    }
}

TEST_F(KeepsExpandedTests, NothingHappensUntilTheViewIsShownAndAViewThatNeverPinnedSchedulesNothing)
{
    auto* hidden = new QWidget(&panel);
    hidden->hide();
    Published<bool> condition(false);
    auto* modifier = TarrowKeepsExpanded::whileTrue(hidden, condition, clock);
    // While the view is hidden, a true must not pin and the false after it must not start a delay,
    // as there is nothing to release.
    condition = true;
    EXPECT_FALSE(broker->isPinned()) << "not shown yet";
    condition = false;
    EXPECT_FALSE(modifier->isReleasePending());
    runPendingEvents();
    EXPECT_EQ(clock.sleeperCount(), 0U);
    // Set before the view is shown, so that the showing alone has to pick up the current value.
    condition = true;
    hidden->show();
    EXPECT_TRUE(broker->isPinned());
    delete hidden;
}

TEST_F(KeepsExpandedTests, TheItemFormPinsWhileAValueIsPresent)
{
    Published<std::optional<std::string>> item;
    auto* modifier = TarrowKeepsExpanded::whilePresent(view, item, clock);
    EXPECT_FALSE(broker->isPinned());
    item = std::string("Delete all history?");
    EXPECT_TRUE(broker->isPinned());
    // One value replacing another keeps the condition met. The final `changes` shows that this
    // made no second pin.
    item = std::string("Reset settings?");
    item = std::nullopt;
    EXPECT_TRUE(modifier->isReleasePending());
    // The value comes back halfway through the delay and cancels the release, so the 0.5 s that
    // follow leave the pin in place.
    advanceInSteps(clock, 0.2);
    item = std::string("Reset settings?");
    advanceInSteps(clock, 0.5);
    EXPECT_TRUE(broker->isPinned());
    item = std::nullopt;
    advanceInSteps(clock, 0.405);
    EXPECT_FALSE(broker->isPinned());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(KeepsExpandedTests, WithoutABrokerInTheServicesThePinGoesToTheKeysDefaultBroker)
{
    // Attached to a window outside the panel, so the view inside it sees an environment without
    // the fixture's broker.
    TarrowEnvironment bare;
    QWidget outside;
    bare.attachTo(&outside);
    auto* inside = new QWidget(&outside);
    outside.show();
    Published<bool> condition(true);
    TarrowKeepsExpanded::whileTrue(inside, condition, clock);
    EXPECT_TRUE(TarrowPresentationPinningKey::defaultValue()->isPinned());
    EXPECT_FALSE(broker->isPinned());
    // The default broker is not the fixture's own, so the pin has to be given back before the test
    // ends, or it could reach the tests that follow.
    delete inside;
    EXPECT_FALSE(TarrowPresentationPinningKey::defaultValue()->isPinned());
}

// Gives each menu a hold of its own and checks that the panel sees them as one unbroken pin.
TEST_F(KeepsExpandedTests, PopupsHoldThePanelWhileOpenAndAMenuFollowingAnotherKeepsItHeld)
{
    auto* first = new QMenu(view);
    first->addAction("One");
    auto* second = new QMenu(view);
    second->addAction("Two");
    TarrowKeepsExpanded::whileOpen(first, view, clock);
    TarrowKeepsExpanded::whileOpen(second, view, clock);
    EXPECT_FALSE(broker->isPinned());

    first->popup(QPoint(10, 10));
    EXPECT_TRUE(broker->isPinned());
    first->close();
    // The first menu closed at 0 s and would let go at 0.4 s. The second opens at 0.1 s and closes
    // at 0.2 s, which moves the release to 0.6 s: still pinned at 0.59 s, free at 0.61 s.
    advanceInSteps(clock, 0.1);
    second->popup(QPoint(10, 10));
    advanceInSteps(clock, 0.1);
    second->close();
    advanceInSteps(clock, 0.39);
    EXPECT_TRUE(broker->isPinned());
    advanceInSteps(clock, 0.02);
    EXPECT_FALSE(broker->isPinned());
    EXPECT_EQ(changes, (std::vector<bool>{true, false})) << "the panel was held from the first menu to the last";

    auto* deleted = new QMenu(view);
    TarrowKeepsExpanded::whileOpen(deleted, view, clock);
    deleted->popup(QPoint(10, 10));
    // Deleted without a close() before it, so the hold must notice the end of the menu itself and
    // start the usual delay.
    delete deleted;
    advanceInSteps(clock, 0.41);
    EXPECT_FALSE(broker->isPinned()) << "a menu deleted while open is closed";
}

TEST_F(KeepsExpandedTests, AComboBoxHoldsThePanelWhileItsListIsOpen)
{
    auto* comboBox = new QComboBox(view);
    comboBox->addItems({"Built-in display", "Primary display"});
    // A child added to a parent that is already visible stays hidden until it is shown itself.
    comboBox->show();
    TarrowKeepsExpanded::whileOpen(comboBox, clock);
    comboBox->showPopup();
    EXPECT_TRUE(broker->isPinned());
    comboBox->hidePopup();
    advanceInSteps(clock, 0.41);
    EXPECT_FALSE(broker->isPinned());
}

} // namespace

namespace {

// Finds a button by its exact text and returns null when there is none, so callers that are not
// sure of the title check the result first. The button stays owned by the box.
QAbstractButton* buttonTitled(QMessageBox* box, const QString& title)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == title) {
            return button;
        }
    }
    return nullptr;
}

// A confirmation over the panel holds it while open and answers once: yes from its confirming
// button, no from Escape, no when the view that asked goes away.
TEST_F(KeepsExpandedTests, AConfirmationOverThePanelHoldsItAndAnswersOnce)
{
    // Collects the answers of all three boxes in turn, so each later check lists the whole history
    // and would catch a box that answers twice.
    std::vector<bool> answers;
    const TarrowConfirmationDialog::Content content{
        "Save to Notion again?", "This result has already been saved to Notion.", "Save Again", false};
    // The box deletes itself after answering, and QPointer turns null when that happens, which the
    // test uses to see it gone.
    QPointer<QMessageBox> box = TarrowConfirmationDialog::open(
        view, content, [&](bool confirmed) { answers.push_back(confirmed); }, &clock);
    ASSERT_TRUE(box);
    EXPECT_TRUE(broker->isPinned());
    EXPECT_FALSE(box->isVisible()) << "a modal box over the panel opens once the hold has reached the panel";
    runPendingEvents();
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(broker->isPinned());
    EXPECT_EQ(box->text(), "Save to Notion again?");
    EXPECT_EQ(box->informativeText(), "This result has already been saved to Notion.");
    // The text and the buttons keep the window's 20-point margins, and the message one line.
    const QRect inside = box->rect().marginsRemoved(QMargins(20, 20, 20, 20));
    // Direct children only, because their geometry is in the box's own coordinates and can be
    // compared with `inside`. Hidden parts are skipped, as their geometry does not show.
    for (QWidget* part : box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (part->isVisible()) {
            EXPECT_TRUE(inside.contains(part->geometry())) << part->objectName().toStdString();
        }
    }
    // The name Qt gives the informative label inside a message box.
    auto* message = box->findChild<QLabel*>("qt_msgbox_informativelabel");
    ASSERT_NE(message, nullptr);
    const QMargins around = message->contentsMargins();
    // One line of the font plus the label's margins. A message wrapped onto a second line would
    // make the label taller.
    EXPECT_EQ(message->height(), around.top() + message->fontMetrics().height() + around.bottom())
        << "a short message reads on one line";
    EXPECT_EQ(message->x(), buttonTitled(box, "Cancel")->parentWidget()->x()) << "the text starts where the buttons do";
    ASSERT_NE(buttonTitled(box, "Cancel"), nullptr);
    // Return and Escape both lead to Cancel, so confirming takes a deliberate choice of the other
    // button.
    EXPECT_EQ(box->defaultButton(), buttonTitled(box, "Cancel"));
    EXPECT_EQ(box->escapeButton(), buttonTitled(box, "Cancel"));
    buttonTitled(box, "Save Again")->click();
    runPendingEvents();
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_FALSE(box) << "the box deletes itself";
    // Past the 0.4 s delay, which the box's hold goes through after closing like any other.
    advanceInSteps(clock, 0.5);
    EXPECT_FALSE(broker->isPinned());

    box = TarrowConfirmationDialog::open(
        view, {"Disconnect Notion?", "", "Disconnect", true}, [&](bool confirmed) { answers.push_back(confirmed); },
        &clock);
    // The last field of the content is true here and false in the first box, and it is what asks
    // for the destructive role.
    EXPECT_EQ(box->buttonRole(buttonTitled(box, "Disconnect")), QMessageBox::DestructiveRole);
    runPendingEvents();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &escape);
    runPendingEvents();
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));

    box = TarrowConfirmationDialog::open(
        view, content, [&](bool confirmed) { answers.push_back(confirmed); }, &clock);
    // Deleted before any events run, while the box is still waiting to open. It must answer no all
    // the same and delete itself.
    delete view;
    // The fixture's destructor goes through the panel's children and not this pointer, so null is
    // fine there.
    view = nullptr;
    runPendingEvents();
    EXPECT_EQ(answers, (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(box);
}

} // namespace
