/*
 * Puts a column of the shell's widgets on a live X display and works them with pointer and key
 * events sent through xdotool. The fixture builds the state, the environment and the window before
 * a test runs; the tests then send input or change the state, turn Qt's event loop until the
 * effect shows, and read it from the widgets, the state or the pinning broker. The input reaches
 * the widgets only through that loop, so a check made straight after an xdotool call would still
 * see the old state. The screenshots saved on the way are not compared with anything.
 */
#include "TarrowAnimation/TarrowFrameClock.h"
#include "TarrowKit/App/AppServices.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowPresentationPinning.h"
#include "TarrowKit/App/TarrowPresentationPinningKey.h"
#include "TarrowKit/App/TarrowEnvironment.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "TarrowKit/App/Views/Settings/DisplaySettingsSection.h"
#include "TarrowKit/App/Views/Settings/SettingsHotkeyFailureRow.h"
#include "TarrowKit/App/Views/Settings/SettingsShortcutRow.h"
#include "TarrowKit/App/Views/Shared/TarrowShortcutRecorder.h"
#include "TarrowKit/App/Views/Settings/ShortcutKeySquircle.h"
#include "TarrowKit/App/Views/Shared/HeaderIcon.h"
#include "TarrowKit/App/Views/Shared/TarrowTransientStatusBanner.h"
#include "TarrowKit/App/Views/TarrowTopBar.h"
#include "TarrowKit/System/TarrowKeyboardMapping.h"
#include "TarrowKit/System/TarrowDisplayIdentities.h"
#include "TarrowSurface/TarrowScreens.h"
#include "fake/InMemoryUserDefaults.h"
#include "linux/BootTimeClock.h"
#include "linux/x11/X11KeyboardMapping.h"
#include "linux/x11/XcbConnection.h"

#include "Xdotool.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// One screen whose display says nothing of itself: a saved display is never connected.
class OneScreen final : public TarrowScreens {
public:
    std::vector<TarrowScreen> screens() const override { return {TarrowScreen{.name = "screen"}}; }
    std::optional<TarrowScreen> mainScreen() const override { return TarrowScreen{.name = "screen"}; }
    // The callback is dropped and the subscription is empty: the screens do not change during a
    // test.
    Subscription observeParameterChanges(std::function<void()>) override { return {}; }
};

// With neither an id nor a uuid to be had, a display preference that names a uuid finds no screen
// to match.
class Anonymous final : public TarrowDisplayIdentities {
public:
    std::optional<std::uint32_t> displayID(const TarrowScreen&) const override { return std::nullopt; }
    std::optional<std::string> uuid(std::uint32_t) const override { return std::nullopt; }
    bool isBuiltIn(std::uint32_t) const override { return false; }
    std::string name(std::uint32_t) const override { return {}; }
};

// Runs for the whole duration, with no early end: for letting things settle, and for showing that
// something does not happen. processEvents returns as soon as nothing is pending, so the sleep
// keeps the loop from spinning.
void pump(std::chrono::milliseconds duration)
{
    const auto deadline = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < deadline) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Handles events before each look at the condition, so that the look sees their effect, and gives
// up after ten seconds. Callers wrap it in ASSERT_TRUE where the steps after it need the
// condition.
bool waitFor(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The time can run out during the sleep, so the condition gets one last look before the wait
    // counts as failed.
    return condition();
}

// xdotool takes coordinates of the whole screen, hence the mapping to global ones; they agree as
// long as one Qt unit is one X pixel. The click lands on whatever window is on top at that point,
// so the widget has to be shown and uncovered.
void chromeClickAt(QWidget* widget)
{
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
}

// Window 0 is the whole screen, so popups and tooltips, which are windows of their own, are in the
// picture too. The ASSERT returns from this helper only: when saving fails the test is marked
// failed but its remaining steps still run.
void chromeSaveScreen(QWidget& window, const QString& name)
{
    QDir().mkpath(SHELL_SCREENSHOT_FOLDER);
    const QImage screen = window.screen()->grabWindow(0).toImage();
    const QString suffix = qEnvironmentVariable("SHELL_SCREENSHOT_SUFFIX");
    ASSERT_TRUE(screen.save(QString(SHELL_SCREENSHOT_FOLDER) + "/" + name + suffix + ".png"));
}

class ShellChromeOnXTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before AppState is constructed, so that the preferences the state starts from
        // are those of this new in-memory store.
        TarrowPreferenceStorage::install(defaults);
        TarrowKeyboardMapping::install(mapping);
        state = std::make_unique<AppState>();
        // Accepts whatever the recorder offers without registering it anywhere. The list lets a
        // test count the offers, and replaceHotkey puts the shortcut in the state, which the
        // handler would otherwise leave at the old one.
        state->hotkeyRebindHandler = [this](const TarrowHotkey& hotkey) {
            offered.push_back(hotkey);
            state->replaceHotkey(hotkey);
            return HotkeyRebindResult::accepted();
        };

        // Without this attribute Qt shows tooltips only in an active window, and the tooltip test
        // would depend on the window having the focus.
        window.setAttribute(Qt::WA_AlwaysShowToolTips);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(18, 18, 20));
        palette.setColor(QPalette::WindowText, Qt::white);
        window.setPalette(palette);
        TarrowEnvironmentValues values;
        values.appState = state.get();
        environment.values = values;
        environment.attachTo(&window);

        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(8, 8, 8, 8);
        column->setSpacing(8);
        TarrowTopBar::Inputs inputs;
        inputs.chromeInteractionAccent = values.theme.accent;
        // The bar reports hovering through this pointer to the fixture's own flag, which the hover
        // test waits on.
        inputs.isHomeIconHovered = &hovered;
        inputs.leadingTitle = [](const AppState&) { return std::string("History"); };
        inputs.leadingIcon = "text.alignleft";
        inputs.frameClock = &frameClock;
        inputs.clock = &clock;
        topBar = new TarrowTopBar(*state, inputs);
        column->addWidget(topBar);
        banner = new TarrowTransientStatusBanner(*state, values.theme);
        banner->animateWith(frameClock);
        column->addWidget(banner);
        shortcutRow = new SettingsShortcutRow(*state);
        column->addWidget(shortcutRow);
        column->addWidget(new SettingsHotkeyFailureRow(*state));
        displays = new DisplaySettingsSection(*state, screens, identities, &clock);
        column->addWidget(displays);
        // Takes the height left over in the fixed window. Without it the column could share that
        // height out among the rows, and the height checks on the bar and the banner would measure
        // the layout's stretching.
        column->addStretch();
        // 536 less the two margins of 8 leaves 520 for each row, the width at which the banner's
        // text wraps.
        window.setFixedSize(536, 360);
        window.move(40, 40);
        window.show();
        // Time for the window to be mapped and laid out, since clicks are aimed at where its
        // widgets are on the screen.
        pump(std::chrono::milliseconds(500));
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // window deletes its widgets while the environment, state, screens and clocks they were given
    // still exist, and the mapping goes before its connection. The window is a QWidget, so a
    // QApplication has to exist before the fixture is constructed.
    InMemoryUserDefaults defaults;
    BootTimeClock clock;
    TarrowFrameClock frameClock{clock};
    XcbConnection connection;
    X11KeyboardMapping mapping{connection};
    OneScreen screens;
    Anonymous identities;
    std::unique_ptr<AppState> state;
    std::vector<TarrowHotkey> offered;
    Published<bool> hovered{false};
    TarrowEnvironment environment;
    QWidget window;
    TarrowTopBar* topBar = nullptr;
    TarrowTransientStatusBanner* banner = nullptr;
    SettingsShortcutRow* shortcutRow = nullptr;
    DisplaySettingsSection* displays = nullptr;
};

TEST_F(ShellChromeOnXTests, TheShortcutRowRecordsFromTheKeyboard)
{
    // No check below reads these two values; they put a registration failure and a saved display
    // that is not connected into the pictures.
    state->hotkeyRegistrationFailures = {{"cycle", {"Cycle modules", "Ctrl+Alt+Tab"}}};
    state->replaceDisplayPreference(TarrowDisplayPreference::specific("0F6C2B1A-GONE"));
    TarrowHotkeyRecorder& recorder = shortcutRow->recorder();

    chromeClickAt(shortcutRow->recordButton());
    ASSERT_TRUE(waitFor([&] { return recorder.isRecording(); }));

    // A modifier alone is no key press.
    xdotool({"key", "alt"});
    // There is no condition to wait for when nothing should happen, so a fixed time gives a wrong
    // message the chance to appear.
    pump(std::chrono::milliseconds(300));
    EXPECT_FALSE(recorder.feedbackMessage().has_value());
    EXPECT_TRUE(recorder.isRecording());

    // Shift is not one of the modifiers that make a shortcut. The recorder says so and goes on
    // recording, which is why alt+k below needs no second click.
    xdotool({"key", "shift+a"});
    ASSERT_TRUE(waitFor([&] { return recorder.feedbackMessage().has_value(); }));
    EXPECT_EQ(*recorder.feedbackMessage(), "Use Ctrl, Alt, or Super with a supported key.");
    EXPECT_TRUE(recorder.isRecording());
    pump(std::chrono::milliseconds(200));
    chromeSaveScreen(window, "chrome-rows-listening-failed");

    xdotool({"key", "alt+k"});
    ASSERT_TRUE(waitFor([&] { return !offered.empty(); }));
    // The shortcut is kept in Carbon's numbering and not as X keycodes: alt+k gives key code 40
    // for K and 0x800 for Alt.
    EXPECT_EQ(offered.front().keyCode, 40u);
    EXPECT_EQ(offered.front().carbonModifiers, 0x800u);
    EXPECT_TRUE(waitFor([&] { return !recorder.isRecording(); }));
    EXPECT_EQ(shortcutRow->accessibleName(), "Show Tarrow shortcut, currently Alt K");

    chromeClickAt(shortcutRow->recordButton());
    ASSERT_TRUE(waitFor([&] { return recorder.isRecording(); }));
    xdotool({"key", "Escape"});
    EXPECT_TRUE(waitFor([&] { return !recorder.isRecording(); }));
    // Escape ends the recording without an offer: the count is still the one from alt+k.
    EXPECT_EQ(offered.size(), 1u);
    pump(std::chrono::milliseconds(200));
    chromeSaveScreen(window, "chrome-rows-caps-saved-display");

    // The key caps: an empty one would be 24 × 22; "K" fits the minimum.
    std::vector<ShortcutKeySquircle*> caps;
    // The caps are picked by their C++ type, which works whether or not their class has a Qt meta
    // object of its own.
    for (QWidget* child : shortcutRow->findChildren<QWidget*>()) {
        if (auto* cap = dynamic_cast<ShortcutKeySquircle*>(child)) {
            caps.push_back(cap);
        }
    }
    // Alt K makes two caps, and the last one found is taken to be the K.
    ASSERT_EQ(caps.size(), 2u);
    EXPECT_EQ(caps.back()->capSize(), QSizeF(24, 22));
}

TEST_F(ShellChromeOnXTests, TheBarAndTheBannerInEachSeverityAsAPersonSeesThem)
{
    EXPECT_EQ(topBar->height(), 24);
    const TarrowTopBar::Layout bar = topBar->layout();
    EXPECT_EQ(bar.padlock.size(), QSizeF(24, 24));
    EXPECT_EQ(bar.gear.left() - bar.padlock.right(), 4);

    // The long name bears on the check after the loop, where the breadcrumb comes out 140 wide.
    state->moduleBreadcrumb = std::string("A source application with a rather long name");
    const struct {
        TarrowStatusSeverity severity;
        const char* name;
        const char* message;
    } statuses[] = {
        {TarrowStatusSeverity::error, "error", "The request failed: the server closed the connection."},
        {TarrowStatusSeverity::warning, "warning",
         "This message is long enough to wrap onto a second and a third line inside the banner, which grows "
         "in height while its glyph and its dismiss button stay at the top.\nA line break starts a new line."},
        {TarrowStatusSeverity::info, "info", "Copied to the clipboard."},
        {TarrowStatusSeverity::success, "success", "Saved."},
    };
    for (const auto& status : statuses) {
        state->showStatus(status.message, status.severity);
        // The transition may not have begun right after showStatus, and waiting only for its end
        // could then succeed at once, on the old height.
        pump(std::chrono::milliseconds(250));
        ASSERT_TRUE(waitFor([&] { return !banner->isTransitioning(); }));
        // The height has to be the one the wrapped text needs at this width, which differs between
        // the one-line messages and the long warning.
        EXPECT_EQ(banner->height(), banner->heightForWidth(banner->width())) << status.name;
        chromeSaveScreen(window, QString("chrome-banner-") + status.name);
    }
    EXPECT_EQ(topBar->layout().breadcrumb.width(), 140);

    // Hovering the back affordance brings the title in.
    const QPoint back = topBar->backAffordance()->mapToGlobal(topBar->backAffordance()->rect().center());
    xdotool({"mousemove", QString::number(back.x()), QString::number(back.y())});
    ASSERT_TRUE(waitFor([&] { return hovered(); }));
    pump(std::chrono::milliseconds(250));
    EXPECT_FALSE(topBar->layout().hoverTitle.isEmpty());
    chromeSaveScreen(window, "chrome-crumb-hover");
}

TEST_F(ShellChromeOnXTests, TheBannersDismissButtonShowsItsTooltipUnderThePointer)
{
    state->showStatus("The request failed: the server closed the connection.", TarrowStatusSeverity::error);
    // The button's position is read only after the transition, as it could still move during it.
    ASSERT_TRUE(waitFor([&] { return banner->isVisible() && !banner->isTransitioning(); }));
    QWidget* dismiss = banner->dismissButton();
    const QPoint centre = dismiss->mapToGlobal(dismiss->rect().center());
    // Two moves, since Qt times a tooltip from pointer movement: the first brings the pointer to
    // the button, the second moves it 4 pixels on to the centre. With --sync xdotool waits for the
    // pointer to have moved before it returns.
    xdotool({"mousemove", "--sync", QString::number(centre.x() - 4), QString::number(centre.y())});
    xdotool({"mousemove", "--sync", QString::number(centre.x()), QString::number(centre.y())});
    ASSERT_TRUE(waitFor([] { return QToolTip::isVisible(); })) << "no tooltip over the dismiss button";
    EXPECT_TRUE(QToolTip::text().contains("Dismiss")) << QToolTip::text().toStdString();
    pump(std::chrono::milliseconds(300));
    chromeSaveScreen(window, "chrome-banner-dismiss-tooltip");
    // The pointer outlives the test, so it is left outside the area at 40, 40 where the next
    // test's window opens.
    xdotool({"mousemove", "5", "5"});
}

TEST_F(ShellChromeOnXTests, TheOpenDisplayListKeepsThePanelExpanded)
{
    // The broker is resolved from the default environment values, not from the fixture's. It has
    // to start unpinned, or the wait after the click would prove nothing.
    const auto broker = TarrowEnvironmentValues::defaults().appServices->resolve<TarrowPresentationPinningKey>();
    EXPECT_FALSE(broker->isPinned());
    chromeClickAt(displays->picker());
    ASSERT_TRUE(waitFor([&] { return broker->isPinned(); }));
    chromeSaveScreen(window, "chrome-display-list-open");
    xdotool({"key", "Escape"});
    // Closing the list has to give the pin back, as a pin left behind would keep the panel
    // expanded.
    EXPECT_TRUE(waitFor([&] { return !broker->isPinned(); }));
}

} // namespace
