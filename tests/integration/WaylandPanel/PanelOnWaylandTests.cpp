// The real program in a headless Wayland session (sway, KWin or Mutter, with XWayland), started
// as a Wayland session starts programs: no Qt platform named, XDG_SESSION_TYPE=wayland, both
// displays set. It draws on XWayland; its panel drops from the top of the output; the start takes
// no focus from the native window the person is typing in, and a second start, which shows the
// panel, gives it the keyboard where it can go back to the native window.
#include "App/AppBootstrap.h"
#include "TemporaryFolder.h"
#include "WaitUntil.h"
#include "WaylandSession.h"

#include "linux/desktop/KWinScripts.h"
#include "linux/desktop/SwayCommands.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace {

const QString nativeWindow = "Native editor";
constexpr int outputWidth = 1280;

QString commandOutput(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Orvane's widest viewable top-level X window (the panel; Qt's helper windows are 1×1) with its
// place on the X screen.
std::optional<std::pair<QString, QRect>> panelOnX()
{
    std::optional<std::pair<QString, QRect>> widest;
    const QStringList windows =
        commandOutput("xdotool", {"search", "--onlyvisible", "--classname", "orvane"}).split('\n', Qt::SkipEmptyParts);
    for (const QString& window : windows) {
        const QString geometry = commandOutput("xwininfo", {"-id", window});
        const auto value = [&](const QString& label) {
            return QRegularExpression(label + ":\\s*(-?\\d+)").match(geometry).captured(1).toInt();
        };
        const QRect place(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
                          value("Height"));
        if (!widest || place.width() > widest->second.width()) {
            widest = std::make_pair(window, place);
        }
    }
    return widest;
}

// Longer than any answer the panel's compositor port waits for (sway's commands, KWin's script
// calls): after it, a window the port places or a keyboard it hands back stays as it is.
constexpr auto pastEveryCompositorDeadline =
    std::max(SwayCommands::answerDeadline, std::chrono::milliseconds(KWinScripts::callTimeoutMilliseconds))
    + std::chrono::milliseconds(500);

// Where the X window `window` takes input, in its own coordinates: the panel's window takes input
// only where its panel is drawn, so its shape follows the panel as it drops.
std::vector<QRect> inputShapeOf(const QString& window)
{
    std::vector<QRect> shape;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) == 0) {
        const auto id = xcb_window_t(window.toUInt());
        if (auto* reply = xcb_shape_get_rectangles_reply(
                connection, xcb_shape_get_rectangles(connection, id, XCB_SHAPE_SK_INPUT), nullptr)) {
            const xcb_rectangle_t* rectangles = xcb_shape_get_rectangles_rectangles(reply);
            for (int index = 0; index < xcb_shape_get_rectangles_rectangles_length(reply); ++index) {
                shape.emplace_back(rectangles[index].x, rectangles[index].y, rectangles[index].width,
                                   rectangles[index].height);
            }
            free(reply);
        }
    }
    xcb_disconnect(connection);
    return shape;
}

bool atTheTopInTheMiddle(const QRect& place)
{
    return place.width() > 100 && place.top() == 0 && place.left() + place.width() / 2 == outputWidth / 2;
}

// Where the compositor says the window is: sway's own tree. Elsewhere XWayland's view is all
// there is.
std::optional<QRect> placeInSway(const QString& window)
{
    const QString rect = commandOutput("sh", {"-c", "swaymsg -t get_tree -r | jq -c '.. | objects | select(.window == "
                                                        + QString::number(window.toULong()) + ") | .rect'"});
    const QRegularExpressionMatch numbers =
        QRegularExpression(R"("x":(-?\d+),"y":(-?\d+),"width":(\d+),"height":(\d+))").match(rect);
    if (!numbers.hasMatch()) {
        return std::nullopt;
    }
    return QRect(numbers.captured(1).toInt(), numbers.captured(2).toInt(), numbers.captured(3).toInt(),
                 numbers.captured(4).toInt());
}

// A home where setup is done (no setup window), as a Wayland session starts a program; with
// `sessionBus`, the session's bus (the desktop's services), or none.
QProcessEnvironment sessionStart(const TemporaryFolder& folder, bool sessionBus = false)
{
    const std::filesystem::path home = folder / "home";
    std::filesystem::create_directories(home / ".config" / "org.orvane.Orvane");
    std::filesystem::create_directories(folder / "runtime");
    std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
    std::ofstream(home / ".config" / "org.orvane.Orvane" / "defaults.json")
        << R"({"orvane.onboarding.completed": true})";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString homePath = QString::fromStdString(home.string());
    environment.insert("HOME", homePath);
    environment.insert("XDG_CONFIG_HOME", homePath + "/.config");
    environment.insert("XDG_DATA_HOME", homePath + "/.local/share");
    environment.insert("XDG_CACHE_HOME", homePath + "/.cache");
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((folder / "runtime").string()));
    environment.insert("XDG_SESSION_TYPE", "wayland");
    environment.remove("QT_QPA_PLATFORM");
    if (!sessionBus) {
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    }
    environment.remove("OPENTARROW_SMOKE_TEST");
    environment.remove("OPENTARROW_UI_SMOKE_TEST");
    return environment;
}

// The panel stays at the top and the native window keeps the focus, looked at again after a
// while: a compositor may move or focus a window some time after it maps.
void expectAtTheTopWithoutTheFocus(const char* moment)
{
    SCOPED_TRACE(moment);
    std::optional<std::pair<QString, QRect>> panel;
    EXPECT_TRUE(waitUntil([&] {
        panel = panelOnX();
        return panel && atTheTopInTheMiddle(panel->second);
    })) << "the panel's X window is at "
        << (panel ? panel->second.y() : -1);
    QThread::msleep(std::chrono::milliseconds(pastEveryCompositorDeadline).count());
    panel = panelOnX();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(atTheTopInTheMiddle(panel->second)) << panel->second.x() << "," << panel->second.y() << " "
                                                    << panel->second.width() << "x" << panel->second.height();
    if (WaylandSession::compositor() == "sway") {
        const std::optional<QRect> place = placeInSway(panel->first);
        ASSERT_TRUE(place);
        EXPECT_EQ(place->topLeft(), panel->second.topLeft());
    }
    EXPECT_NE(commandOutput("xdotool", {"getwindowfocus"}).trimmed(), panel->first);
    EXPECT_TRUE(WaylandSession::hasFocus(nativeWindow));
}

// The panel a person asked for has the keyboard, unless it could not go back to the native window
// that had it: on KWin without the session bus its scripts come through.
void expectTheKeyboardWhereItCanGoBack(bool sessionBus)
{
    if (WaylandSession::compositor() == "kwin" && !sessionBus) {
        EXPECT_TRUE(WaylandSession::hasFocus(nativeWindow));
        return;
    }
    const std::optional<std::pair<QString, QRect>> panel = panelOnX();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(waitUntil([&] { return commandOutput("xdotool", {"getwindowfocus"}).trimmed() == panel->first; }))
        << "the panel did not take the keyboard";
}

TEST(PanelOnWayland, DropsFromTheTopWithoutTakingTheFocusFromTheNativeWindow)
{
    ASSERT_TRUE(WaylandSession::openWindow(nativeWindow, "Text a person works on"));
    // No platform named, as a Wayland session starts programs, and Qt's Wayland one, which many
    // sway users name for the whole session.
    for (const QString& platform : {QString(), QStringLiteral("wayland")}) {
        SCOPED_TRACE("QT_QPA_PLATFORM=" + platform.toStdString());
        TemporaryFolder folder;
        QProcessEnvironment environment = sessionStart(folder);
        if (!platform.isEmpty()) {
            environment.insert("QT_QPA_PLATFORM", platform);
        }
        QProcess instance;
        instance.setProcessEnvironment(environment);
        instance.start(ORVANE_PROGRAM, {});
        ASSERT_TRUE(instance.waitForStarted());

        expectAtTheTopWithoutTheFocus("at start");

        QProcess secondStart;
        secondStart.setProcessEnvironment(environment);
        secondStart.start(ORVANE_PROGRAM, {});
        ASSERT_TRUE(secondStart.waitForFinished(30000));
        EXPECT_EQ(secondStart.readAllStandardError().toStdString(), "Orvane is already running; its panel is shown.\n");
        expectTheKeyboardWhereItCanGoBack(false);

        // For a person to look at: the whole screen, where the compositor gives it.
        if (platform.isEmpty()) {
            const QString screenshots = QStringLiteral(PANEL_ON_WAYLAND_SCREENSHOT_FOLDER);
            QDir().mkpath(screenshots);
            WaylandSession::screenshot(screenshots + "/panel-on-" + WaylandSession::compositor() + ".png");
        }

        instance.terminate();
        EXPECT_TRUE(instance.waitForFinished(20000));
        EXPECT_EQ(instance.exitCode(), 0) << instance.readAllStandardError().left(4000).toStdString();
        // The panel's window goes with the instance before the next one starts.
        EXPECT_TRUE(waitUntil([] { return !panelOnX(); }));
    }
}

// The person opens the panel with `orvane --toggle-panel` (what a key bound in the desktop runs)
// while typing in a native window, then clicks into it: the panel keeps the keyboard while the
// pointer stays on it. Escape then closes it, and the keyboard goes back to the native window that
// had it (sway's focus history, KWin's scripting over the session bus, Mutter's choice of the
// topmost window as the panel's declines the focus).
TEST(PanelOnWayland, AClickGivesThePanelTheKeyboardAndEscapeGivesItBackToTheNativeWindow)
{
    const QString notesWindow = "Native notes";
    ASSERT_TRUE(WaylandSession::openWindow(notesWindow, "Text a person works on"));
    TemporaryFolder folder;
    const QProcessEnvironment environment = sessionStart(folder, true);
    QProcess instance;
    instance.setProcessEnvironment(environment);
    instance.start(ORVANE_PROGRAM, {});
    ASSERT_TRUE(instance.waitForStarted());
    // Once Orvane is up.
    std::optional<std::pair<QString, QRect>> panel;
    ASSERT_TRUE(waitUntil([&] {
        panel = panelOnX();
        return panel && atTheTopInTheMiddle(panel->second);
    }));
    QProcess toggle;
    toggle.setProcessEnvironment(environment);
    toggle.start(ORVANE_PROGRAM, {"--toggle-panel"});
    ASSERT_TRUE(toggle.waitForFinished(30000));
    EXPECT_EQ(toggle.readAllStandardError().toStdString(), "");
    EXPECT_TRUE(waitUntil([&] { return !WaylandSession::hasFocus(notesWindow); })) << "the toggle took no keyboard";
    // Below the empty panel's words, where no control is; the panel's window is in place before
    // it opens, and takes input there once it has dropped. The click waits for the drop's end:
    // under Mutter, XWayland delivers a press nowhere while the shape under a pointer that has
    // just arrived changes, and the drop changes it at every frame. The drop has ended once the
    // shape has stayed as it is for as long as the panel gives such a change to settle.
    const QPoint below(panel->second.width() / 2, 150);
    const double settleMilliseconds = AppBootstrap::panelTransitions().conversionSettleDuration() * 1000;
    std::vector<QRect> shape;
    QElapsedTimer unchanged;
    ASSERT_TRUE(waitUntil([&] {
        if (std::vector<QRect> now = inputShapeOf(panel->first); now != shape || !unchanged.isValid()) {
            shape = std::move(now);
            unchanged.start();
        }
        const bool takesInputBelow =
            std::any_of(shape.begin(), shape.end(), [&](const QRect& part) { return part.contains(below); });
        return takesInputBelow && unchanged.elapsed() >= settleMilliseconds;
    })) << "the panel did not drop";
    ASSERT_TRUE(WaylandSession::click(panel->second.left() + below.x(), panel->second.top() + below.y()));
    EXPECT_TRUE(waitUntil([&] { return commandOutput("xdotool", {"getwindowfocus"}).trimmed() == panel->first; }));
    // Past every deadline of a focus hand-back, while the click's pointer still stays on the panel.
    QThread::msleep(std::chrono::milliseconds(pastEveryCompositorDeadline).count());
    EXPECT_EQ(commandOutput("xdotool", {"getwindowfocus"}).trimmed(), panel->first) << "the click kept the keyboard";

    ASSERT_TRUE(WaylandSession::typeKeys({"escape"}));
    EXPECT_TRUE(waitUntil([&] { return commandOutput("xdotool", {"getwindowfocus"}).trimmed() != panel->first; }));
    EXPECT_TRUE(waitUntil([&] { return WaylandSession::hasFocus(notesWindow); }))
        << "the keyboard did not go back to the native window";

    instance.terminate();
    EXPECT_TRUE(instance.waitForFinished(20000));
}

} // namespace
