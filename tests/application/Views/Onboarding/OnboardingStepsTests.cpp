#include "../AppWindowStores.h"
#include "../OnboardingServices.h"
#include "../ViewContextFixture.h"
#include "../ViewInput.h"

#include "Services/AIConnectionOptionSelection.h"
#include "Domain/OutputLanguagePreference.h"
#include "TarrowKit/App/Views/Controls/TarrowCheckBox.h"
#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"
#include "TarrowKit/App/Views/Shared/TarrowSnapshotTransition.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/TarrowPainting.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/Onboarding/Controls/DoubleCopyKeycaps.h"
#include "Views/Onboarding/Controls/OnboardingBackdrop.h"
#include "Views/Onboarding/Controls/OnboardingCloseButton.h"
#include "Views/Onboarding/Controls/OnboardingFieldBox.h"
#include "Views/Onboarding/Controls/OnboardingIconLabel.h"
#include "Views/Onboarding/Controls/OnboardingPlainButton.h"
#include "Views/Onboarding/Controls/OnboardingPrimaryButton.h"
#include "Views/Onboarding/Controls/OnboardingProgress.h"
#include "Views/Onboarding/Controls/OnboardingRecordingSymbol.h"
#include "Views/Onboarding/Controls/OnboardingSecondaryButton.h"
#include "Views/Onboarding/Controls/OnboardingStepHeader.h"
#include "Views/Onboarding/OnboardingView.h"
#include "Views/Onboarding/OnboardingWindow.h"
#include "Views/Components/OrvaneSelectionPicker.h"
#include "Views/Components/SecretKeyField.h"
#include "Views/Onboarding/Steps/APIKeyOnboardingForm.h"
#include "Views/Onboarding/Steps/DefaultActionOnboardingStep.h"
#include "Views/Onboarding/Steps/FirstResultOptions.h"
#include "Views/Onboarding/Steps/LaunchAtLoginOnboardingControl.h"
#include "Views/Onboarding/Steps/OnboardingActionChoiceCard.h"
#include "Views/Onboarding/Steps/PreselectedSampleText.h"
#include "Views/Onboarding/Steps/TryItOnboardingStep.h"
#include "Views/Onboarding/Steps/WelcomeOnboardingStep.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"

#include "ReducedMotion.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QImage>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

struct OnboardingStepsTest : testing::Test {
    AppWindowStores stores;
    ViewContextFixture view;
    OnboardingServices services{stores, view.clock};

    OnboardingView::Services viewServices()
    {
        return {.appState = *stores.appState,
                .preferences = stores.preferences,
                .aiConfiguration = stores.aiConfiguration,
                .launchAtLogin = stores.launchAtLogin,
                .model = *services.model,
                .context = view.context};
    }
};

TEST(OnboardingProgressTest, SegmentsAndCounter)
{
    const QColor current = OnboardingPalette::accent;
    const QColor done = withOpacity(OnboardingPalette::accent, 0.4);
    const QColor toCome = withOpacity(OnboardingPalette::primary, 0.1);
    using Segment = OnboardingProgress::Segment;
    struct Case {
        const char* name;
        int current;
        int total;
        const char* counter;
        std::vector<Segment> segments;
    };
    const Case cases[] = {
        {"first", 0, 5, "1 / 5", {{34, current}, {18, toCome}, {18, toCome}, {18, toCome}, {18, toCome}}},
        {"last", 4, 5, "5 / 5", {{18, done}, {18, done}, {18, done}, {18, done}, {34, current}}},
        {"past the end", 5, 5, "6 / 5", {{18, done}, {18, done}, {18, done}, {18, done}, {18, done}}},
        {"no steps", 0, 0, "1 / 0", {}},
    };
    for (const Case& c : cases) {
        ViewContextFixture view;
        OnboardingProgress progress(c.current, c.total, view.frameClock);
        EXPECT_EQ(progress.counterText(), c.counter) << c.name;
        EXPECT_EQ(OnboardingProgress::segments(c.current, c.total), c.segments) << c.name;
    }
    ViewContextFixture view;
    OnboardingProgress progress(0, 4, view.frameClock);
    progress.show();
    EXPECT_EQ(progress.accessibleName(), "Setup step 1 of 4");
    progress.setCurrent(1);
    EXPECT_EQ(progress.accessibleName(), "Setup step 2 of 4");
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(&progress);
    EXPECT_EQ(heard->text(QAccessible::Name), "Setup step 2 of 4");
    EXPECT_EQ(heard->role(), QAccessible::StaticText) << "a progress bar's range is spoken as a percentage";
    EXPECT_EQ(heard->text(QAccessible::Value), "");
    EXPECT_EQ(heard->valueInterface(), nullptr);
    EXPECT_EQ(heard->childCount(), 0);
    progress.hide();
    EXPECT_EQ(progress.accessibleName(), "") << "hidden, it says nothing";
}

// Under a compositor the window is translucent for its rounded corners only: inside them the
// backdrop covers what lies behind completely.
TEST_F(OnboardingStepsTest, TheBackdropOfATranslucentWindowHidesWhatLiesBehindIt)
{
    QWidget window;
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.resize(800, 520);
    auto* backdrop = new OnboardingBackdrop(view.frameClock, &window);
    backdrop->resize(window.size());
    QImage painted(window.size(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    backdrop->render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
    for (const QPoint inside : {QPoint(400, 260), QPoint(30, 490), QPoint(770, 30), QPoint(400, 2), QPoint(2, 260)}) {
        EXPECT_EQ(qAlpha(painted.pixel(inside)), 255) << inside.x() << "," << inside.y();
    }
    EXPECT_EQ(qAlpha(painted.pixel(0, 0)), 0) << "the rounded corner stays clear";
}

TEST_F(OnboardingStepsTest, TheBackdropGlowDriftsBetweenItsTwoPlacesAndStandsStillUnderReducedMotion)
{
    OnboardingBackdrop backdrop(view.frameClock);
    backdrop.resize(800, 520);
    EXPECT_TRUE(backdrop.isAccessibilityHidden());
    backdrop.show();
    EXPECT_TRUE(backdrop.isDrifting());
    EXPECT_EQ(backdrop.glowTarget(), OnboardingBackdrop::shiftedOffset);
    view.advance(4.5);
    const QPointF halfway = backdrop.glowOffset();
    EXPECT_GT(halfway.x(), 100);
    EXPECT_LT(halfway.x(), 190);
    view.advance(4.6);
    EXPECT_EQ(backdrop.glowTarget(), OnboardingBackdrop::restingOffset) << "back without a pause";
    EXPECT_NEAR(backdrop.glowOffset().x(), 210, 1);

    {
        const ReducedMotion reduced(true);
        EXPECT_FALSE(backdrop.isDrifting()) << "followed while shown";
        EXPECT_EQ(backdrop.glowOffset(), OnboardingBackdrop::restingOffset);
        view.advance(3);
        EXPECT_EQ(backdrop.glowOffset(), OnboardingBackdrop::restingOffset);
    }
    EXPECT_TRUE(backdrop.isDrifting()) << "and back";
    backdrop.hide();
    EXPECT_FALSE(backdrop.isDrifting());
    EXPECT_FALSE(view.frameClock.isTicking()) << "nothing moves while hidden";
}

TEST_F(OnboardingStepsTest, KeycapsPlayTheirTimelineUntilHidden)
{
    DoubleCopyKeycaps keycaps(view.clock, view.frameClock, {});
    EXPECT_EQ(keycaps.accessibleName(), "Press Ctrl C twice");
    keycaps.show();
    runPendingEvents();
    view.advance(DoubleCopyKeycaps::firstPressDelay);
    // One cycle, from its first key-down: what shows at each moment.
    struct Moment {
        double at;
        bool pressed;
        int count;
        const char* counter;
    };
    const Moment moments[] = {
        {0.005, true, 0, "× 2"},  {0.115, false, 1, "× 1"}, {0.375, true, 1, "× 1"},
        {0.485, false, 2, "× 2"}, {3.025, false, 0, "× 2"}, {3.725, true, 0, "× 2"},
    };
    double now = 0;
    for (const Moment& moment : moments) {
        view.advance(moment.at - now);
        now = moment.at;
        EXPECT_EQ(keycaps.isPressed(), moment.pressed) << moment.at;
        EXPECT_EQ(keycaps.pressCount(), moment.count) << moment.at;
        EXPECT_EQ(keycaps.counterText(), moment.counter) << moment.at;
    }

    keycaps.hide();
    EXPECT_FALSE(keycaps.isPressed()) << "a press cut short lets the keys up";
    view.advance(8);
    EXPECT_FALSE(keycaps.isPressed()) << "no press after the loop was cancelled";
    EXPECT_FALSE(keycaps.isLooping());

    const ReducedMotion reduced(true);
    keycaps.show();
    view.advance(8);
    EXPECT_FALSE(keycaps.isLooping());
    EXPECT_FALSE(keycaps.isPressed());
    EXPECT_EQ(keycaps.counterText(), "× 2") << "still, at rest";

    DoubleCopyKeycaps small(view.clock, view.frameClock,
                            {.keyWidth = 36, .keyHeight = 32, .symbolSize = 14, .counterSize = 12, .travel = 3});
    EXPECT_EQ(small.cornerRadius(), 8);
}

TEST_F(OnboardingStepsTest, TheKeycapsCounterRollsUpToEachNewDigit)
{
    DoubleCopyKeycaps keycaps(view.clock, view.frameClock, {});
    keycaps.show();
    runPendingEvents();
    EXPECT_EQ(keycaps.counterChangeProgress(), 1) << "at rest nothing rolls";
    view.advance(DoubleCopyKeycaps::firstPressDelay + DoubleCopyKeycaps::pressDownTime + 0.02);
    ASSERT_EQ(keycaps.counterText(), "× 1");
    EXPECT_EQ(keycaps.previousCounterText(), "× 2");
    EXPECT_GT(keycaps.counterChangeProgress(), 0);
    EXPECT_LT(keycaps.counterChangeProgress(), 1) << "the 1 is rolling in";
    view.advance(0.3);
    EXPECT_NEAR(keycaps.counterChangeProgress(), 1, 0.1) << "rolled in (the spring may still overshoot)";
    // The second press, released 0.37 s after the first: its 2 rolls in after the 1.
    view.advance(0.07);
    ASSERT_EQ(keycaps.counterText(), "× 2");
    EXPECT_EQ(keycaps.previousCounterText(), "× 1");
    EXPECT_LT(keycaps.counterChangeProgress(), 0.9);
    // Resting at × 2 changes no digit: nothing rolls.
    view.advance(2.7);
    ASSERT_EQ(keycaps.pressCount(), 0);
    EXPECT_NEAR(keycaps.counterChangeProgress(), 1, 1e-9);
    keycaps.hide();
}

TEST_F(OnboardingStepsTest, TheRecordingSymbolPulsesOnlyWhileItShows)
{
    OnboardingRecordingSymbol symbol("keyboard.badge.ellipsis", 18, OnboardingPalette::primary, QFont::Medium,
                                     view.frameClock);
    EXPECT_EQ(symbol.presentedOpacity(), 1);
    symbol.show();
    EXPECT_TRUE(symbol.isPulsing());
    view.advance(OnboardingRecordingSymbol::halfPulseSeconds);
    EXPECT_NEAR(symbol.presentedOpacity(), OnboardingRecordingSymbol::dimmedOpacity, 0.02);
    view.advance(OnboardingRecordingSymbol::halfPulseSeconds);
    EXPECT_NEAR(symbol.presentedOpacity(), 1, 0.02) << "and up again";
    view.advance(OnboardingRecordingSymbol::halfPulseSeconds / 2);
    EXPECT_LT(symbol.presentedOpacity(), 0.9) << "over and over";
    symbol.hide();
    EXPECT_FALSE(symbol.isPulsing());
    EXPECT_EQ(symbol.presentedOpacity(), 1);
    view.advance(1);
    EXPECT_FALSE(view.frameClock.isTicking()) << "nothing moves while hidden";
}

TEST_F(OnboardingStepsTest, TryItFollowsOnlyTrialsThatStartWhileItShows)
{
    OrvaneTriggerPhase::Result earlier{OrvaneOutputKey{}};
    services.model->triggerPhase = OrvaneTriggerPhase{earlier};
    std::vector<bool> writes;
    TryItOnboardingStep step(*services.model, stores.launchAtLogin, view.context, false,
                             [&](bool completed) { writes.push_back(completed); });
    step.resize(744, 374);
    step.show();
    runPendingEvents();
    EXPECT_EQ(step.statusLine()->text(), "Waiting for your first double-copy…");
    EXPECT_TRUE(step.sample()->isAllSelected());
    EXPECT_TRUE(step.sample()->isReadOnly());
    EXPECT_FALSE(step.launchControl()->isVisible());

    auto& phase = services.model->triggerPhase;
    phase = OrvaneTriggerPhase{OrvaneTriggerPhase::Result{OrvaneOutputKey{}}};
    phase = OrvaneTriggerPhase{OrvaneTriggerPhase::Failure{OrvaneOutputKey{}}};
    EXPECT_EQ(step.trialState(), TryItTrial::State::waiting) << "an outcome before any trial";
    EXPECT_TRUE(writes.empty());

    phase = OrvaneTriggerPhase{OrvaneTriggerPhase::Preparing{OrvaneAction::summarize}};
    EXPECT_EQ(step.trialState(), TryItTrial::State::working);
    EXPECT_EQ(step.statusLine()->text(), "Generating — watch the panel.");
    phase = OrvaneTriggerPhase{OrvaneTriggerPhase::Result{OrvaneOutputKey{}}};
    EXPECT_EQ(step.trialState(), TryItTrial::State::success);
    EXPECT_EQ(step.statusLine()->text(), "That's it — your first result is ready in the panel.");
    EXPECT_TRUE(step.launchControl()->isVisible());
    phase = OrvaneTriggerPhase{OrvaneTriggerPhase::Idle{}};
    EXPECT_EQ(step.trialState(), TryItTrial::State::success) << "the panel closing";
    EXPECT_EQ(writes, (std::vector<bool>{false, true}));

    phase = OrvaneTriggerPhase{OrvaneTriggerPhase::Processing{OrvaneOutputKey{}}};
    EXPECT_EQ(writes.back(), false) << "a new trial clears the success";
    phase = OrvaneTriggerPhase{OrvaneTriggerPhase::Failure{OrvaneOutputKey{}}};
    EXPECT_EQ(step.trialState(), TryItTrial::State::failure);
    EXPECT_EQ(step.statusLine()->text(),
              "Something went wrong — details are in the panel. Select the sentence and try again.");
    EXPECT_FALSE(step.launchControl()->isVisible());

    // Back on the step after a success: waiting again, the control and the completion kept.
    TryItOnboardingStep again(*services.model, stores.launchAtLogin, view.context, true, [](bool) {});
    again.show();
    EXPECT_EQ(again.trialState(), TryItTrial::State::waiting);
    EXPECT_TRUE(again.launchControl()->isVisible());
}

// Each focus stop of the setup shows the focus at either scale: the box around the key field, the
// model picker and the sample sentence is ringed while what it holds has the focus (the picker
// only when the focus came from the keyboard, as a button's does).
TEST_F(OnboardingStepsTest, TheKeyFieldTheModelPickerAndTheSampleSentenceShowTheFocus)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* elsewhere = new QLineEdit(&window);
    column->addWidget(elsewhere);
    auto* form = new APIKeyOnboardingForm(AIProvider::claude, stores.preferences, stores.aiConfiguration,
                                          view.frameClock, &window);
    column->addWidget(form);
    auto* tryIt = new TryItOnboardingStep(*services.model, stores.launchAtLogin, view.context, false, [](bool) {});
    tryIt->setMinimumSize(744, 374);
    column->addWidget(tryIt);
    window.show();
    QApplication::setActiveWindow(&window);
    runPendingEvents();

    const auto boxOf = [](QWidget* field) -> OnboardingFieldBox* {
        for (QWidget* above = field->parentWidget(); above != nullptr; above = above->parentWidget()) {
            if (auto* box = dynamic_cast<OnboardingFieldBox*>(above)) {
                return box;
            }
        }
        return nullptr;
    };
    // The box alone, without the field's own caret or text.
    const auto looks = [](OnboardingFieldBox* box) {
        std::vector<QImage> images;
        for (const double scale : {1.0, 2.0}) {
            QImage image(box->size() * scale, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(scale);
            image.fill(Qt::black);
            box->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
            images.push_back(image);
        }
        return images;
    };
    const std::vector<std::pair<const char*, QWidget*>> stops = {
        {"key field", form->keyField()}, {"model picker", form->modelPicker()}, {"sample sentence", tryIt->sample()}};
    for (const auto& [name, stop] : stops) {
        SCOPED_TRACE(name);
        OnboardingFieldBox* box = boxOf(stop);
        ASSERT_NE(box, nullptr);
        elsewhere->setFocus(Qt::TabFocusReason);
        runPendingEvents();
        const std::vector<QImage> unfocused = looks(box);
        stop->setFocus(Qt::TabFocusReason);
        runPendingEvents();
        ASSERT_TRUE(stop->hasFocus());
        const std::vector<QImage> focused = looks(box);
        EXPECT_NE(focused[0], unfocused[0]) << "scale 1";
        EXPECT_NE(focused[1], unfocused[1]) << "scale 2";
    }
    elsewhere->setFocus(Qt::TabFocusReason);
    runPendingEvents();
    const std::vector<QImage> unfocused = looks(boxOf(form->modelPicker()));
    form->modelPicker()->setFocus(Qt::MouseFocusReason);
    runPendingEvents();
    EXPECT_EQ(looks(boxOf(form->modelPicker()))[0], unfocused[0]) << "a click shows no keyboard focus";
}

TEST_F(OnboardingStepsTest, LaunchControlWritesOnlyOnClicksAndSaysWhatTheDesktopReports)
{
    using Status = LoginItemStatus;
    LaunchAtLoginOnboardingControl control(stores.launchAtLogin, view.frameClock);
    control.resize(340, 120);
    control.show();
    runPendingEvents();
    EXPECT_FALSE(control.checkBox()->isChecked());
    EXPECT_TRUE(control.statusText().isEmpty());

    control.checkBox()->click();
    EXPECT_EQ(stores.loginItem.currentStatus, Status::enabled);
    runPendingEvents();
    EXPECT_TRUE(control.checkBox()->isChecked());
    control.checkBox()->click();
    EXPECT_EQ(stores.loginItem.currentStatus, Status::notRegistered);

    // A state the desktop reports is shown, and showing it writes nothing.
    stores.loginItem.currentStatus = Status::enabled;
    stores.launchAtLogin.refresh();
    runPendingEvents();
    EXPECT_TRUE(control.checkBox()->isChecked());
    EXPECT_EQ(stores.loginItem.currentStatus, Status::enabled);

    stores.loginItem.currentStatus = Status::requiresApproval;
    stores.launchAtLogin.refresh();
    runPendingEvents();
    EXPECT_FALSE(control.checkBox()->isChecked());
    EXPECT_TRUE(control.approvalLink()->isVisible());
    EXPECT_EQ(control.approvalLink()->text(), "Approve in desktop settings");
    click(control.approvalLink());
    EXPECT_EQ(stores.loginItem.settingsOpened, 1);

    stores.loginItem.currentStatus = Status::notFound;
    stores.launchAtLogin.refresh();
    runPendingEvents();
    EXPECT_FALSE(control.approvalLink()->isVisible());
    EXPECT_EQ(control.statusText(), "Launch at login is unavailable for this build");

    stores.loginItem.currentStatus = Status::notRegistered;
    stores.launchAtLogin.refresh();
    stores.loginItem.failure = 5;
    control.checkBox()->click();
    runPendingEvents();
    ASSERT_FALSE(control.statusText().isEmpty()) << "the failure is shown";
    EXPECT_EQ(control.statusText().toStdString(), *stores.launchAtLogin.errorMessage());

    const QString longText = QString("word ").repeated(80).trimmed();
    const QFont font = control.status()->label()->font();
    const QString cut = LaunchAtLoginOnboardingControl::elidedToLines(longText, font, 200, 2);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("…")));
    EXPECT_LT(cut.size(), longText.size());
    EXPECT_EQ(LaunchAtLoginOnboardingControl::elidedToLines("Short.", font, 200, 2), "Short.");
}

TEST_F(OnboardingStepsTest, TheViewFramesEachStepAndReturnPressesItsForwardButton)
{
    int dismissed = 0;
    OnboardingView onboarding(
        viewServices(), OnboardingStep::welcome, [] {}, [&] { ++dismissed; });
    onboarding.show();
    runPendingEvents();
    EXPECT_FALSE(onboarding.footer()->isVisible());
    EXPECT_FALSE(onboarding.progress()->isVisible());
    ASSERT_NE(dynamic_cast<WelcomeOnboardingStep*>(onboarding.stepView()), nullptr);

    pressKey(&onboarding, Qt::Key_Return);
    view.advance(0.2);
    ASSERT_EQ(onboarding.flow().step(), OnboardingStep::hotkey);
    EXPECT_TRUE(onboarding.transition()->isRunning()) << "the new step slides in";
    const auto layers = onboarding.transition()->presentedLayers();
    ASSERT_EQ(layers.size(), 2U);
    EXPECT_GT(layers[1].look.offset.x(), 0) << "from the trailing edge";
    view.advance(1);
    EXPECT_FALSE(onboarding.transition()->isRunning());
    EXPECT_TRUE(onboarding.footer()->isVisible());
    EXPECT_TRUE(onboarding.progress()->isVisible());
    EXPECT_EQ(onboarding.progress()->counterText(), "1 / 4");
    EXPECT_EQ(onboarding.primaryButton()->text(), "Continue");
    EXPECT_TRUE(onboarding.stepView()->isAncestorOf(QApplication::focusWidget()) || !onboarding.isActiveWindow())
        << "the focus moved into the step";

    {
        const ReducedMotion reduced(true);
        click(onboarding.backButton());
        EXPECT_EQ(onboarding.flow().step(), OnboardingStep::welcome);
        EXPECT_FALSE(onboarding.transition()->isRunning()) << "swapped at once";
    }

    // On the AI step with nothing typed, Return does nothing.
    activate(AIConnectionOption::gemini, stores.preferences);
    onboarding.flow().moveForward();
    onboarding.flow().moveForward();
    runPendingEvents();
    EXPECT_FALSE(onboarding.primaryButton()->isEnabled());
    pressKey(&onboarding, Qt::Key_Return);
    view.advance(0.3);
    EXPECT_EQ(onboarding.flow().step(), OnboardingStep::ai);

    stores.aiConfiguration.setTokenDraft(AIProvider::gemini, "AIza-typed");
    runPendingEvents();
    EXPECT_TRUE(onboarding.primaryButton()->isEnabled());
    onboarding.flow().moveForward();
    EXPECT_EQ(onboarding.primaryButton()->text(), "Try it now");
    onboarding.flow().moveForward();
    view.advance(1);
    EXPECT_EQ(onboarding.primaryButton()->text(), "Done");
    EXPECT_FALSE(onboarding.primaryButton()->isEnabled());
    EXPECT_TRUE(onboarding.finishWithoutTryingButton()->isVisible());
    onboarding.flow().setTrialCompleted(true);
    EXPECT_TRUE(onboarding.primaryButton()->isEnabled());
    EXPECT_FALSE(onboarding.finishWithoutTryingButton()->isVisible());

    pressKey(&onboarding, Qt::Key_Escape);
    EXPECT_EQ(dismissed, 0) << "no Escape to close";
    click(onboarding.closeButton());
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(stores.preferences.hasCompletedOnboarding());
}

TEST_F(OnboardingStepsTest, TheDefaultActionStepWritesOnlyWhatThePersonChooses)
{
    stores.preferences.defaultAction.set(OrvaneAction::translate);
    stores.preferences.translationTargetLanguage.set(OutputLanguagePreference::german);
    DefaultActionOnboardingStep step(stores.preferences, view.frameClock);
    step.show();
    runPendingEvents();
    EXPECT_TRUE(step.card(OrvaneAction::translate)->isSelected());
    EXPECT_FALSE(step.card(OrvaneAction::summarize)->isSelected());
    QComboBox* menu = step.options()->languageMenu();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->currentText(), "German");
    EXPECT_EQ(menu->itemText(0), "English");
    EXPECT_EQ(step.options()->height(), FirstResultOptions::fixedHeight);

    click(step.card(OrvaneAction::summarize));
    runPendingEvents();
    EXPECT_EQ(stores.preferences.defaultAction(), OrvaneAction::summarize);
    EXPECT_TRUE(step.card(OrvaneAction::summarize)->isSelected());
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(step.options()->note()->isVisible());
    EXPECT_EQ(step.options()->height(), FirstResultOptions::fixedHeight);
    EXPECT_EQ(stores.preferences.translationTargetLanguage(), OutputLanguagePreference::german) << "kept";

    click(step.card(OrvaneAction::translate));
    runPendingEvents();
    menu->activated(2);
    EXPECT_EQ(stores.preferences.translationTargetLanguage(), outputLanguagePickerCases()[2]);
}

} // namespace

TEST_F(OnboardingStepsTest, TheLanguageMenuAndItsListAreDarkLikeTheWindow)
{
    stores.preferences.defaultAction.set(OrvaneAction::translate);
    OnboardingWindow window(false, [] {});
    auto step = std::make_unique<DefaultActionOnboardingStep>(stores.preferences, view.frameClock);
    QComboBox* menu = step->options()->languageMenu();
    window.setContent(std::move(step));
    window.show();
    runPendingEvents();
    ASSERT_TRUE(menu->isVisible());
    const QImage field = menu->grab().toImage();
    EXPECT_LT(field.pixelColor(4, field.height() / 2).lightness(), 60) << "the field's own background";

    menu->showPopup();
    runPendingEvents();
    QAbstractItemView* list = menu->view();
    ASSERT_TRUE(list->isVisible());
    const QImage shown = list->grab().toImage();
    // The last row shown, away from the current (highlighted) first one and any scroll bar.
    EXPECT_LT(shown.pixelColor(3, shown.height() - 3).lightness(), 60) << "the list is not the desktop's light one";
    menu->hidePopup();
}

TEST_F(OnboardingStepsTest, TheWelcomeExplanationSpacesItsTwoLines)
{
    WelcomeOnboardingStep step(
        view.context, [] {}, [] {});
    const QLabel* explanation = step.explanation();
    const int lines = 2 * QFontMetrics(explanation->font()).lineSpacing();
    const int spacing = WelcomeOnboardingStep::explanationLineSpacing;
    EXPECT_GE(explanation->sizeHint().height(), lines + spacing);
    EXPECT_LE(explanation->sizeHint().height(), lines + 2 * spacing + 2);
}

// Keyboard focus changes the pixels where the control's ring lies and leaves those of its gap
// alone: "Set up later" shows the setup's ring around its title, whole inside the welcome page,
// and a card's ring runs inside its outline with a gap, so a chosen card's accent outline and
// the ring read as two lines.
TEST_F(OnboardingStepsTest, TheSetupsQuietLinkAndItsCardsShowARingOfTheirOwnWithKeyboardFocus)
{
    struct Case {
        const char* name;
        std::function<TarrowEnvironmentButton*(QWidget& window)> make;
        std::vector<int> ringColumns;
        std::vector<int> untouchedColumns;
    };
    const std::vector<Case> cases = {
        {"Set up later",
         [this](QWidget& window) -> TarrowEnvironmentButton* {
             auto* onboarding = new OnboardingView(
                 viewServices(), OnboardingStep::welcome, [] {}, [] {}, &window);
             return dynamic_cast<WelcomeOnboardingStep&>(*onboarding->stepView()).skipButton();
         },
         {0, 1},
         {}},
        {"chosen card",
         [this](QWidget& window) -> TarrowEnvironmentButton* {
             return new OnboardingActionChoiceCard(OrvaneAction::summarize, true, view.frameClock, &window);
         },
         {4, 5},
         {2}},
        {"card not chosen",
         [this](QWidget& window) -> TarrowEnvironmentButton* {
             return new OnboardingActionChoiceCard(OrvaneAction::translate, false, view.frameClock, &window);
         },
         {4, 5},
         {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        // The field takes the focus the window gives when it is shown.
        (new QLineEdit(&window))->setGeometry(0, 0, 60, 24);
        TarrowEnvironmentButton* control = c.make(window);
        if (control->parentWidget() == &window) {
            control->setGeometry(20, 40, 180, control->sizeHint().height());
        }
        window.resize(820, 520);
        window.show();
        QApplication::setActiveWindow(&window);
        runPendingEvents();
        for (const QWidget* holder = control->parentWidget(); holder != nullptr; holder = holder->parentWidget()) {
            EXPECT_TRUE(holder->rect().contains(QRect(control->mapTo(holder, QPoint()), control->size())))
                << "the ring is not cut";
        }
        const QImage plain = control->grab().toImage();
        control->setFocus(Qt::TabFocusReason);
        view.advance(0.5);
        const QImage ringed = control->grab().toImage();
        const int middle = plain.height() / 2;
        const auto change = [&](int x) {
            const QColor before = plain.pixelColor(x, middle);
            const QColor after = ringed.pixelColor(x, middle);
            return std::max({std::abs(before.red() - after.red()), std::abs(before.green() - after.green()),
                             std::abs(before.blue() - after.blue()), std::abs(before.alpha() - after.alpha())});
        };
        for (const int x : c.ringColumns) {
            EXPECT_GT(change(x), 60) << "the ring at " << x;
        }
        for (const int x : c.untouchedColumns) {
            EXPECT_LT(change(x), 16) << "the gap at " << x;
        }
    }
}

TEST(OnboardingSymbols, EverySymbolTheStepsNameHasADrawingOfOurs)
{
    OrvaneSymbolPaths::registerAll();
    for (const char* name : {"arrow.right", "arrow.up.right", "character.bubble", "checkmark.circle.fill",
                             "chevron.left", "chevron.right", "cursorarrow.click.2", "exclamationmark.circle.fill",
                             "exclamationmark.triangle.fill", "keyboard.badge.ellipsis", "lock.fill", "macbook",
                             "rectangle.2.swap", "sparkles.rectangle.stack", "text.alignleft"}) {
        EXPECT_TRUE(TarrowSymbolImage::hasSymbol(name)) << name << " would show as the fallback circle";
    }
}

// What a screen reader hears of the setup window, step by step: the window by its name, the
// progress only once it shows, the action cards as choices with a checked state, the sample
// sentence by what it is, and the launch-at-login box with its state.
TEST_F(OnboardingStepsTest, ScreenReadersHearTheWindowEachStepAndItsControls)
{
    const auto accessible = [](QWidget* widget) {
        QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(widget);
        EXPECT_NE(interface, nullptr);
        return interface;
    };
    OnboardingWindow window(false, [] {});
    auto content = std::make_unique<OnboardingView>(
        viewServices(), OnboardingStep::welcome, [] {}, [] {});
    OnboardingView& onboarding = *content;
    window.setContent(std::move(content));
    window.show();
    runPendingEvents();
    EXPECT_EQ(accessible(&window)->role(), QAccessible::Window);
    EXPECT_EQ(accessible(&window)->text(QAccessible::Name), "Orvane Setup");

    QAccessibleInterface* progress = accessible(onboarding.progress());
    EXPECT_EQ(progress->role(), QAccessible::StaticText);
    EXPECT_EQ(progress->text(QAccessible::Name), "") << "the welcome shows no progress";
    onboarding.flow().moveForward();
    view.advance(1);
    EXPECT_EQ(progress->text(QAccessible::Name), "Setup step 1 of 4");

    stores.aiConfiguration.setTokenDraft(AIProvider::openRouter, "sk-or-typed");
    onboarding.flow().moveForward();
    onboarding.flow().moveForward();
    view.advance(1);
    EXPECT_EQ(progress->text(QAccessible::Name), "Setup step 3 of 4");
    auto* action = dynamic_cast<DefaultActionOnboardingStep*>(onboarding.stepView());
    ASSERT_NE(action, nullptr);
    const OrvaneAction chosen = stores.preferences.defaultAction();
    const OrvaneAction other = chosen == OrvaneAction::summarize ? OrvaneAction::translate : OrvaneAction::summarize;
    for (const OrvaneAction card : {chosen, other}) {
        QAccessibleInterface* choice = accessible(action->card(card));
        EXPECT_EQ(choice->role(), QAccessible::RadioButton) << "a choice Orca speaks as selected";
        EXPECT_EQ(choice->text(QAccessible::Name), OnboardingActionChoiceCard::content(card).title);
        EXPECT_TRUE(choice->state().checkable);
        EXPECT_EQ(choice->state().checked, card == chosen);
    }
    click(action->card(other));
    runPendingEvents();
    EXPECT_TRUE(accessible(action->card(other))->state().checked);
    EXPECT_FALSE(accessible(action->card(chosen))->state().checked);

    onboarding.flow().moveForward();
    view.advance(1);
    auto* tryIt = dynamic_cast<TryItOnboardingStep*>(onboarding.stepView());
    ASSERT_NE(tryIt, nullptr);
    EXPECT_EQ(accessible(tryIt->sample())->text(QAccessible::Name), "Sample sentence");
    EXPECT_TRUE(accessible(tryIt->sample())->state().readOnly);
    EXPECT_TRUE(accessible(onboarding.primaryButton())->state().disabled) << "Done waits for a trial";
    EXPECT_EQ(accessible(onboarding.primaryButton())->text(QAccessible::Name), "Done");

    TarrowCheckBox* box = tryIt->launchControl()->checkBox();
    QAccessibleInterface* launch = accessible(box);
    EXPECT_EQ(launch->role(), QAccessible::CheckBox);
    EXPECT_EQ(launch->text(QAccessible::Name), "Launch Orvane at login");
    EXPECT_FALSE(launch->state().checked);
    stores.loginItem.currentStatus = LoginItemStatus::enabled;
    stores.launchAtLogin.refresh();
    runPendingEvents();
    EXPECT_TRUE(launch->state().checked);
}

// Each step shows its texts whole with the desktop's font (the tests run with Noto Sans, and with
// DejaVu Sans alone): every label as tall as its lines at its width, inside the step's area under
// the top bar, and each card as tall as its text.
TEST_F(OnboardingStepsTest, EveryStepShowsItsTextsWholeInsideTheWindow)
{
    OnboardingView onboarding(viewServices(), OnboardingStep::welcome, [] {}, [] {});
    onboarding.show();
    runPendingEvents();
    ASSERT_EQ(onboarding.size(), QSize(800, 520));
    activate(AIConnectionOption::gemini, stores.preferences);
    stores.aiConfiguration.setTokenDraft(AIProvider::gemini, "AIza-typed");
    const QRect stepArea(OnboardingView::margin, OnboardingView::margin + OnboardingView::topBarHeight,
                         800 - 2 * OnboardingView::margin, 520 - 2 * OnboardingView::margin);
    for (int step = 0; step < 5; ++step) {
        view.advance(1.5);
        SCOPED_TRACE("step " + std::to_string(step));
        const QList<QLabel*> labels = onboarding.stepView()->findChildren<QLabel*>();
        ASSERT_FALSE(labels.isEmpty());
        for (const QLabel* label : labels) {
            if (!label->isVisibleTo(&onboarding) || label->text().isEmpty()) {
                continue;
            }
            SCOPED_TRACE(label->text().toStdString());
            const int needed = label->hasHeightForWidth() ? label->heightForWidth(label->width())
                                                          : label->sizeHint().height();
            EXPECT_GE(label->height(), needed) << "its lines cut";
            const QRect placed(label->mapTo(&onboarding, QPoint(0, 0)), label->size());
            EXPECT_TRUE(stepArea.contains(placed)) << "outside the step's area";
        }
        for (const QWidget* widget : onboarding.stepView()->findChildren<QWidget*>()) {
            if (const auto* card = dynamic_cast<const OnboardingActionChoiceCard*>(widget)) {
                EXPECT_GE(card->height(), OnboardingActionChoiceCard::naturalHeight()) << "its caption cut";
            }
            if (dynamic_cast<const OnboardingStepHeader*>(widget) != nullptr && widget->isVisibleTo(&onboarding)) {
                EXPECT_TRUE(stepArea.contains(QRect(widget->mapTo(&onboarding, QPoint(0, 0)), widget->size())))
                    << "the header's icon under the close button";
            }
        }
        onboarding.flow().moveForward();
    }
}
