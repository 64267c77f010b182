#include "linux/qt/QtPanelFirstFrame.h"
#include "linux/qt/QtTarrowScreens.h"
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

        window = factory.makeWindow(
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
