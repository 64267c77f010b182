/*
 * Checks how long the hover, press and focus looks of three controls take to reach full strength.
 * Each row of the table builds its control through a factory, which places it in a shown, active
 * window. The test then brings on one look and reads the matching amount, from 0 to 1. Time comes
 * from the row's own fixture and is moved by hand, to just before the expected duration and then
 * just past it.
 */
#include "../ViewContextFixture.h"
#include "../ViewInput.h"

#include "TarrowAnimation/TarrowMotionPreference.h"
#include "TarrowKit/App/Views/Controls/SettingsAccentPicker.h"
#include "TarrowKit/App/Views/Controls/SettingsAccentSwatch.h"
#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"
#include "Views/Components/OrvaneActionTabs.h"
#include "Views/Result/TranslationOriginalDisclosure.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

enum class Look { hover, press, focus };

// A control shown in an active window, after a field that takes the focus the window gives
// when it is shown.
struct ShownControl {
    // Owns the view and, through it, the control; `control` is a plain pointer that is valid only
    // as long as this window.
    std::unique_ptr<QWidget> window;
    TarrowEnvironmentButton* control = nullptr;
};

// `control` must belong to `view`. The cast gives null if it is not a `TarrowEnvironmentButton`,
// which the test asserts against.
ShownControl shown(std::unique_ptr<QWidget> view, QWidget* control)
{
    auto window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->addWidget(new QLineEdit(window.get()));
    // The layout makes the window the view's parent, and Qt deletes children with their parent, so
    // the `unique_ptr` has to give up ownership here.
    layout->addWidget(view.release());
    window->resize(320, 160);
    window->show();
    QApplication::setActiveWindow(window.get());
    // Lets activation and the first focus change finish before a test moves the focus itself.
    runPendingEvents();
    return {std::move(window), dynamic_cast<TarrowEnvironmentButton*>(control)};
}

void bringOn(TarrowEnvironmentButton* control, Look look)
{
    const QPointF centre = QRectF(control->rect()).center();
    const QPointF global = control->mapToGlobal(centre);
    switch (look) {
    case Look::hover: {
        QEnterEvent enter(centre, centre, global);
        QApplication::sendEvent(control, &enter);
        break;
    }
    case Look::press: {
        QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(control, &press);
        break;
    }
    // The Tab reason makes this keyboard focus, as opposed to focus gained by a click or by
    // activating the window.
    case Look::focus: control->setFocus(Qt::TabFocusReason); break;
    }
}

double amount(const TarrowEnvironmentButton* control, Look look)
{
    switch (look) {
    case Look::hover: return control->hoverAmount();
    case Look::press: return control->pressAmount();
    case Look::focus: return control->focusAmount();
    }
    return 0;
}

struct TimingCase {
    std::string name;
    std::function<ShownControl(ViewContextFixture&)> make;
    Look look;
    double seconds; // 0: at once
};

} // namespace

// Hover, press and keyboard focus of each control change over their own timings: eased over
// the control's duration, or at once.
TEST(ControlInteractionTimings, EachLookOfAControlTakesItsOwnTiming)
{
    // The preference is shared by the whole process, so a value set elsewhere could otherwise
    // change the timings.
    TarrowMotionPreference::shared().setReduceMotion(false);
    const auto swatch = [](ViewContextFixture& fixture) {
        auto picker = std::make_unique<SettingsAccentPicker>([] { return TarrowAccentPreset::system; },
                                                             [](TarrowAccentPreset) {}, &fixture.frameClock);
        // Fetched before the picker is moved away, since `picker` is null afterwards; the widget
        // itself stays where it is.
        QWidget* lime = picker->swatch(TarrowAccentPreset::lime);
        return shown(std::move(picker), lime);
    };
    const auto tab = [](ViewContextFixture& fixture) {
        auto tabs =
            std::make_unique<OrvaneActionTabs>(fixture.context, OrvaneActionTabs::Inputs{}, [](OrvaneAction) {});
        QWidget* translate = tabs->tab(OrvaneAction::translate);
        return shown(std::move(tabs), translate);
    };
    const auto disclosureHeader = [](ViewContextFixture& fixture) {
        auto disclosure = std::make_unique<TranslationOriginalDisclosure>(fixture.context, "Bonjour");
        QWidget* header = disclosure->header();
        return shown(std::move(disclosure), header);
    };
    const std::vector<TimingCase> cases = {
        {"swatch hover", swatch, Look::hover, 0.14},
        {"swatch press", swatch, Look::press, 0.1},
        {"swatch focus ring", swatch, Look::focus, 0},
        {"tab hover", tab, Look::hover, 0.1},
        {"tab focus outline", tab, Look::focus, 0},
        {"disclosure hover", disclosureHeader, Look::hover, 0.1},
        {"disclosure focus brightening", disclosureHeader, Look::focus, 0},
    };
    for (const TimingCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Declared before the control so that it is destroyed after it, because the control runs
        // on this fixture's clock.
        ViewContextFixture fixture;
        const ShownControl shownControl = test.make(fixture);
        TarrowEnvironmentButton* control = shownControl.control;
        ASSERT_NE(control, nullptr);
        bringOn(control, test.look);
        // Looks without a duration must be complete before the clock has moved at all.
        if (test.seconds == 0) {
            EXPECT_EQ(amount(control, test.look), 1);
            continue;
        }
        EXPECT_EQ(amount(control, test.look), 0);
        // Leaves a margin of 0.02 s on either side: for 0.14 s the amount is read at 0.12 s, still
        // below 1, and at 0.16 s, when it must be exactly 1.
        fixture.advance(test.seconds - 0.02);
        EXPECT_LT(amount(control, test.look), 1) << "still moving";
        fixture.advance(0.04);
        EXPECT_EQ(amount(control, test.look), 1) << "settled";
    }
}
