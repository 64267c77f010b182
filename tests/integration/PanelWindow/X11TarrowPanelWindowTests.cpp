#include "linux/qt/QtPanelFirstFrame.h"
#include "linux/qt/QtTarrowScreens.h"
#include "linux/x11/X11PanelCompositor.h"
#include "linux/x11/X11TarrowPanelWindowFactory.h"
#include "linux/x11/XcbConnection.h"

#include "TarrowSurface/TarrowDragDestination.h"

#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <xcb/shape.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPainterPath>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// These tests run inside tests/support/with-x-session.sh: on Xvfb with openbox, once
// without and once with the picom compositor, and with xfwm4 and fluxbox, which place new
// windows and hand out the focus each in their own way.

namespace {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Runs an X tool on the test's display and returns its output.
std::string runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(5000);
    return process.readAllStandardOutput().trimmed().toStdString();
}

void clickAt(QPoint point)
{
    runTool("xdotool", {"mousemove", QString::number(point.x()), QString::number(point.y()), "click", "1"});
}

std::string windowManager()
{
    const char* name = std::getenv("WINDOW_MANAGER");
    return name ? name : "openbox";
}

// Gives the window manager time to do what it does after a change (place, focus, restack)
// before a test looks at what it left.
void letTheWindowManagerSettle()
{
    QEventLoop loop;
    QTimer::singleShot(700, &loop, &QEventLoop::quit);
    loop.exec();
}

// A rounded rectangle's pixels, as the surface reports its chrome.
QRegion roundedRegion(const QRect& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill);
}

class RefusingDragDestination final : public TarrowDragDestination {
public:
    Qt::DropAction tarrowPanelDraggingEntered(const std::vector<QUrl>&) override { return Qt::IgnoreAction; }
    void tarrowPanelDraggingExited() override {}
    bool tarrowPanelPerformDrop(const std::vector<QUrl>&) override { return false; }
};

// Counts the clicks it gets: an ordinary application window, or the panel's view.
class ClickCountingWidget : public QWidget {
public:
    explicit ClickCountingWidget(QWidget* parent = nullptr) : QWidget(parent) {}
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

class PanelWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        const std::optional<TarrowScreen> screen = screens.mainScreen();
        ASSERT_TRUE(screen);
        // What the surface gives its window: the full width and the upper half of the screen.
        frame = QRect(screen->frame.topLeft(), QSize(screen->frame.width(), screen->frame.height() / 2));

        normal.setWindowTitle("normal window");
        normal.setGeometry(100, 100, 400, 300);
        normal.show();
        normal.activateWindow();
        ASSERT_TRUE(waitUntil([&] { return activeWindow() == normal.winId(); }))
            << "the normal window never got the focus";
        showPanel(factory);
    }

    // The panel of `windows` in place of any shown before, once it is where it belongs.
    void showPanel(TarrowPanelWindowFactory& windows)
    {
        window.reset();
        QCoreApplication::processEvents();
        const std::optional<TarrowScreen> screen = screens.mainScreen();
        ASSERT_TRUE(screen);
        window = windows.makeWindow(
            {.screen = *screen,
             .frame = frame,
             .dragDestination = &destination,
             .makeRootView = [this](QWidget* parent) { return panelView = new ClickCountingWidget(parent); }});
        panelID = window->windowHandle()->winId();
        window->setRegions(chrome, chrome);
        window->orderFront();
        ASSERT_TRUE(waitUntil([&] {
            return window->windowHandle()->isExposed() && isViewable(panelID) && geometryOf(panelID) == frame;
        })) << "the panel did not appear at its frame with another window open";
    }

    void TearDown() override
    {
        window.reset();
        QCoreApplication::processEvents();
    }

    xcb_window_t activeWindow() { return windowProperty(x.rootWindow(), "_NET_ACTIVE_WINDOW").value_or(XCB_NONE); }

    std::optional<std::uint32_t> windowProperty(xcb_window_t window, const char* name)
    {
        const auto values = cardinals(window, name);
        return values.empty() ? std::nullopt : std::optional(values.front());
    }

    std::vector<std::uint32_t> cardinals(xcb_window_t window, const char* name)
    {
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            x.get(), xcb_get_property(x.get(), 0, window, x.atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr));
        if (!reply || reply->format != 32) {
            return {};
        }
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        return {values, values + xcb_get_property_value_length(reply.get()) / 4};
    }

    // The window's place among the root's children, bottom first: where its frame stands.
    long stackingPosition(xcb_window_t window)
    {
        xcb_window_t topLevel = window;
        for (;;) {
            Reply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), topLevel), nullptr));
            if (!tree || tree->parent == XCB_NONE || tree->parent == tree->root) {
                break;
            }
            topLevel = tree->parent;
        }
        Reply<xcb_query_tree_reply_t> root(
            xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), x.rootWindow()), nullptr));
        if (!root) {
            return -1;
        }
        const xcb_window_t* children = xcb_query_tree_children(root.get());
        const auto end = children + xcb_query_tree_children_length(root.get());
        const auto found = std::find(children, end, topLevel);
        return found == end ? -1 : found - children;
    }

    bool isViewable(xcb_window_t window)
    {
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(x.get(), xcb_get_window_attributes(x.get(), window), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // In root coordinates, wherever the window manager put its frame.
    QRect geometryOf(xcb_window_t window)
    {
        Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(x.get(), xcb_get_geometry(x.get(), window), nullptr));
        Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
            x.get(), xcb_translate_coordinates(x.get(), window, x.rootWindow(), 0, 0), nullptr));
        if (!geometry || !origin) {
            return {};
        }
        return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    }

    QRegion shape(xcb_shape_sk_t kind)
    {
        Reply<xcb_shape_get_rectangles_reply_t> reply(
            xcb_shape_get_rectangles_reply(x.get(), xcb_shape_get_rectangles(x.get(), panelID, kind), nullptr));
        QRegion region;
        if (!reply) {
            return region;
        }
        const xcb_rectangle_t* rectangles = xcb_shape_get_rectangles_rectangles(reply.get());
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply.get()); ++i) {
            region += QRect(rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height);
        }
        return region;
    }

    bool isCompositorRunning()
    {
        Reply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(x.get(), xcb_get_selection_owner(x.get(), x.atom("_NET_WM_CM_S0")), nullptr));
        return owner && owner->owner != XCB_NONE;
    }

    XcbConnection x;
    QtTarrowScreens screens;
    X11TarrowPanelWindowFactory factory;
    RefusingDragDestination destination;
    ClickCountingWidget normal;
    ClickCountingWidget* panelView = nullptr;
    QRect frame;
    // Where the chrome sits: at the top centre of a 1280-pixel-wide screen.
    const QRect chrome{540, 0, 200, 40};
    std::unique_ptr<TarrowPanelWindow> window;
    xcb_window_t panelID = XCB_NONE;
};

TEST_F(PanelWindowTest, ShowsOnEveryDesktopAboveOtherWindowsWithoutTakingTheFocus)
{
    EXPECT_EQ(frame, QRect(0, 0, 1280, 400));
    letTheWindowManagerSettle();
    EXPECT_EQ(activeWindow(), normal.winId()) << "showing took the focus";
    EXPECT_EQ(runTool("xdotool", {"getwindowfocus"}), std::to_string(normal.winId()));
    EXPECT_EQ(geometryOf(panelID), frame);

    const std::string states = runTool("xprop", {"-id", QString::number(panelID), "_NET_WM_STATE"});
    // Openbox keeps a window on every desktop by its desktop number and drops the sticky state;
    // xfwm4 keeps notifications above others in a layer of their own and drops the above state.
    for (const char* state : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        EXPECT_NE(states.find(state), std::string::npos) << state << " missing from " << states;
    }
    EXPECT_EQ(windowProperty(panelID, "_NET_WM_DESKTOP"), 0xFFFFFFFFu);

    normal.raise();
    normal.activateWindow();
    QCoreApplication::processEvents();
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == normal.winId(); }));
    letTheWindowManagerSettle();
    EXPECT_GT(stackingPosition(panelID), stackingPosition(normal.winId())) << "the panel fell below the normal window";
    EXPECT_EQ(geometryOf(panelID), frame);
    EXPECT_EQ(panelView->geometry(), QRect(QPoint(), frame.size())) << "the view does not fill the panel";
}

TEST_F(PanelWindowTest, GoesBackToItsFrameWhenTheWindowManagerMovesIt)
{
    runTool("xdotool", {"windowmove", QString::number(panelID), "100", "300"});
    EXPECT_TRUE(waitUntil([&] { return geometryOf(panelID) == frame; })) << "the panel stayed where it was moved";
    letTheWindowManagerSettle();
    EXPECT_EQ(geometryOf(panelID), frame);
}

TEST_F(PanelWindowTest, ClicksOutsideTheInteractiveRegionReachTheWindowBelowAndInsideFocusThePanel)
{
    clickAt({200, 200});
    EXPECT_TRUE(waitUntil([&] { return normal.presses == 1; })) << "the click under the panel was lost";
    EXPECT_EQ(panelView->presses, 0);
    EXPECT_EQ(activeWindow(), normal.winId());

    clickAt(chrome.center());
    EXPECT_TRUE(waitUntil([&] { return panelView->presses == 1; })) << "the click on the chrome did not reach the view";
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == panelID; })) << "the panel did not take the focus";
    letTheWindowManagerSettle();
    EXPECT_EQ(activeWindow(), panelID) << "the panel gave the focus away after a click";
    EXPECT_EQ(runTool("xdotool", {"getwindowfocus"}), std::to_string(panelID));
    EXPECT_EQ(normal.presses, 1);

    // As the panel collapses, the focus goes back to the window that had it.
    window->releaseFocus();
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == normal.winId(); })) << "the focus stayed on the panel";
    EXPECT_EQ(runTool("xdotool", {"getwindowfocus"}), std::to_string(normal.winId()));
}

// Opened from the keyboard, the panel takes the keyboard and keeps it (no click brought it), until
// it collapses: then the keyboard goes back to the window that had it.
TEST_F(PanelWindowTest, AskedToTakeTheKeyboardThePanelKeepsItUntilItGivesItBack)
{
    EXPECT_TRUE(window->takeFocus());
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == panelID; })) << "the panel did not take the keyboard";
    letTheWindowManagerSettle();
    EXPECT_EQ(activeWindow(), panelID) << "the panel gave the keyboard away";
    EXPECT_EQ(runTool("xdotool", {"getwindowfocus"}), std::to_string(panelID));

    window->releaseFocus();
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == normal.winId(); })) << "the keyboard stayed on the panel";
    EXPECT_EQ(runTool("xdotool", {"getwindowfocus"}), std::to_string(normal.winId()));
}

TEST_F(PanelWindowTest, AClickInAClearCornerOfTheChromeReachesTheWindowBelow)
{
    // A pill over the normal window.
    const QRect pill(200, 200, 200, 40);
    const QRegion outline = roundedRegion(pill, 20);
    window->setRegions(outline, outline);
    clickAt(pill.topLeft() + QPoint(2, 2));
    EXPECT_TRUE(waitUntil([&] { return normal.presses == 1; })) << "the click in the corner was swallowed";
    EXPECT_EQ(panelView->presses, 0);
    clickAt(pill.center());
    EXPECT_TRUE(waitUntil([&] { return panelView->presses == 1; })) << "the click on the pill did not reach the view";
    EXPECT_EQ(normal.presses, 1);
}

TEST_F(PanelWindowTest, StaysAboveAFocusedFullScreenWindow)
{
    if (windowManager() == "openbox" || windowManager() == "fluxbox") {
        GTEST_SKIP() << windowManager() << " puts a focused full-screen window above every window it manages";
    }
    QWidget fullScreen;
    fullScreen.setWindowTitle("full-screen window");
    fullScreen.showFullScreen();
    fullScreen.activateWindow();
    ASSERT_TRUE(waitUntil([&] {
        return activeWindow() == fullScreen.winId() && geometryOf(fullScreen.winId()) == QRect(0, 0, 1280, 800);
    })) << "the full-screen window never got the focus and the screen";
    letTheWindowManagerSettle();
    EXPECT_GT(stackingPosition(panelID), stackingPosition(fullScreen.winId()))
        << "the full-screen window covers the panel";
}

TEST_F(PanelWindowTest, InteractiveRegionShapesTheInputAndWithoutCompositorTheDrawnRegionShapesTheDrawing)
{
    const QRegion whole(QRect(QPoint(), frame.size()));
    const QRegion pill = roundedRegion(chrome, 20);
    const QRegion card = roundedRegion(QRect(560, 46, 160, 120), 15);
    const QRegion crossing(560, 40, 160, 6);
    struct Case {
        QRegion interactive;
        QRegion drawn;
    };
    for (const Case& regions : {Case{pill, pill}, Case{pill + card + crossing, pill + card}, Case{}}) {
        window->setRegions(regions.interactive, regions.drawn);
        // The panel's requests travel on Qt's connection: the server may answer ours first.
        const QRegion drawing = isCompositorRunning() ? whole : regions.drawn;
        EXPECT_TRUE(waitUntil([&] { return shape(XCB_SHAPE_SK_INPUT) == regions.interactive; })) << "input shape";
        EXPECT_TRUE(waitUntil([&] { return shape(XCB_SHAPE_SK_BOUNDING) == drawing; })) << "bounding shape";
    }
}

// Counts the pointer's crossings Qt hands a window, telling those the X server sent from those
// made up in the process.
class CrossingCounter final : public QObject {
public:
    int enters = 0;
    int leaves = 0;
    int leavesFromTheServer = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Enter) {
            ++enters;
        } else if (event->type() == QEvent::Leave) {
            ++leaves;
            leavesFromTheServer += event->spontaneous() ? 1 : 0;
        }
        return false;
    }
};

// On XWayland the compositor takes the pointer from the window it rests on, and gives it back a
// moment later: sway does so around a change of the keyboard focus, and the panel's view must not
// take that Leave for the person's pointer going (its hover would end and the panel collapse).
// A window mapped over the resting pointer and withdrawn makes the same Leave and Enter here. A
// Leave the pointer makes by moving out reaches the view as it comes; one at rest after which the
// pointer does not come back reaches it in the end.
TEST_F(PanelWindowTest, OnXWaylandALeaveWhileThePointerRestsOnThePanelReachesItOnlyIfThePointerStaysAway)
{
    X11TarrowPanelWindowFactory onXWayland(true, [](xcb_connection_t* connection, xcb_window_t panel) {
        return std::make_unique<X11PanelCompositor>(connection, panel, true);
    });
    showPanel(onXWayland);
    CrossingCounter crossings;
    window->windowHandle()->installEventFilter(&crossings);
    runTool("xdotool", {"mousemove", QString::number(chrome.center().x()), QString::number(chrome.center().y())});
    ASSERT_TRUE(waitUntil([&] { return crossings.enters == 1; })) << "the pointer never entered the panel";
    const auto rest = [] {
        QEventLoop loop;
        QTimer::singleShot(400, &loop, &QEventLoop::quit);
        loop.exec();
    };
    rest();

    // Over the resting pointer: a window of another client, above every managed one.
    const xcb_window_t cover = xcb_generate_id(x.get());
    const std::uint32_t overrideRedirect = 1;
    xcb_create_window(x.get(), XCB_COPY_FROM_PARENT, cover, x.rootWindow(), static_cast<std::int16_t>(chrome.x()),
                      static_cast<std::int16_t>(chrome.y()), static_cast<std::uint16_t>(chrome.width()),
                      static_cast<std::uint16_t>(chrome.height()), 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    const auto setCovered = [&](bool covered) {
        if (covered) {
            xcb_map_window(x.get(), cover);
        } else {
            xcb_unmap_window(x.get(), cover);
        }
        xcb_flush(x.get());
    };
    setCovered(true);
    rest();
    setCovered(false);
    ASSERT_TRUE(waitUntil([&] { return crossings.enters == 2; })) << "the pointer never came back";
    EXPECT_EQ(crossings.leaves, 0) << "a Leave while the pointer rested on the panel reached it";

    rest();
    setCovered(true);
    EXPECT_TRUE(waitUntil([&] { return crossings.leaves == 1; }))
        << "the pointer stayed away, and the panel never heard";
    EXPECT_EQ(crossings.leavesFromTheServer, 0) << "the Leave at rest reached the view as it came";
    setCovered(false);
    ASSERT_TRUE(waitUntil([&] { return crossings.enters == 3; }));

    runTool("xdotool", {"mousemove", QString::number(chrome.center().x() + 5), QString::number(chrome.center().y())});
    runTool("xdotool", {"mousemove", "200", "200"});
    EXPECT_TRUE(waitUntil([&] { return crossings.leavesFromTheServer == 1; }))
        << "the pointer moved out, and the panel never heard";
    EXPECT_EQ(crossings.leaves, 2);
    xcb_destroy_window(x.get(), cover);
    xcb_flush(x.get());
    window->windowHandle()->removeEventFilter(&crossings);
}

// Work put off until the panel's first frame waits for the panel's window to be drawn, runs
// once it is, and later work runs on the next turn; with no panel shown, it still runs.
TEST(PanelFirstFrameTest, RunsWorkOnceThePanelWindowHasBeenDrawn)
{
    QtTarrowScreens screens;
    X11TarrowPanelWindowFactory factory;
    RefusingDragDestination destination;
    const std::optional<TarrowScreen> screen = screens.mainScreen();
    ASSERT_TRUE(screen);
    std::unique_ptr<TarrowPanelWindow> window = factory.makeWindow(
        {.screen = *screen, .frame = QRect(screen->frame.topLeft(), QSize(400, 200)), .dragDestination = &destination});

    QtPanelFirstFrame firstFrame;
    std::vector<std::string> ran;
    bool exposedWhenRun = false;
    firstFrame.whenDrawn([&] {
        exposedWhenRun = window->windowHandle()->isExposed();
        ran.push_back("first");
    });
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(ran.empty()) << "ran before the panel showed";

    window->orderFront();
    ASSERT_TRUE(waitUntil([&] { return !ran.empty(); }));
    EXPECT_TRUE(exposedWhenRun);
    firstFrame.whenDrawn([&] { ran.push_back("later"); });
    EXPECT_EQ(ran.size(), 1u) << "later work runs on the next turn, not inside the call";
    ASSERT_TRUE(waitUntil([&] { return ran.size() == 2; }));

    window.reset();
    QCoreApplication::processEvents();
    QtPanelFirstFrame withoutPanel;
    bool ranWithoutPanel = false;
    withoutPanel.whenDrawn([&] { ranWithoutPanel = true; });
    EXPECT_TRUE(waitUntil([&] { return ranWithoutPanel; }, 5000)) << "work waits for ever without a panel";
}

} // namespace
