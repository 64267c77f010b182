#include "linux/QtTarrowScreens.h"
#include "linux/X11TarrowPanelWindowFactory.h"
#include "linux/XcbConnection.h"

#include "TarrowSurface/TarrowDragDestination.h"

#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <xcb/shape.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QProcess>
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
// without and once with the picom compositor.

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
        ASSERT_TRUE(waitUntil([&] { return activeWindow() == normal.winId(); })) << "the normal window never got the focus";

        window = factory.makeWindow({.screen = *screen,
            .frame = frame,
            .dragDestination = &destination,
            .makeRootView = [this](QWidget* parent) { return panelView = new ClickCountingWidget(parent); }});
        panelID = window->windowHandle()->winId();
        window->setInteractiveRegion(chrome);
        window->orderFront();
        ASSERT_TRUE(waitUntil([&] {
            return window->windowHandle()->isExposed() && isViewable(panelID) && geometryOf(panelID) == frame;
        }))
            << "the panel did not appear at its frame";
    }

    void TearDown() override
    {
        window.reset();
        QCoreApplication::processEvents();
    }

    xcb_window_t activeWindow()
    {
        return windowProperty(x.rootWindow(), "_NET_ACTIVE_WINDOW").value_or(XCB_NONE);
    }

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
        Reply<xcb_shape_get_rectangles_reply_t> reply(xcb_shape_get_rectangles_reply(
            x.get(), xcb_shape_get_rectangles(x.get(), panelID, kind), nullptr));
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
        Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
            x.get(), xcb_get_selection_owner(x.get(), x.atom("_NET_WM_CM_S0")), nullptr));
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
    EXPECT_EQ(activeWindow(), normal.winId());
    EXPECT_EQ(runTool("xdotool", {"getwindowfocus"}), std::to_string(normal.winId()));

    const std::string states = runTool("xprop", {"-id", QString::number(panelID), "_NET_WM_STATE"});
    // Openbox keeps a window on every desktop by its desktop number and drops the sticky state.
    for (const char* state : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_ABOVE"}) {
        EXPECT_NE(states.find(state), std::string::npos) << state << " missing from " << states;
    }
    EXPECT_EQ(windowProperty(panelID, "_NET_WM_DESKTOP"), 0xFFFFFFFFu);

    normal.raise();
    normal.activateWindow();
    QCoreApplication::processEvents();
    const auto stackingIndex = [&](xcb_window_t window) {
        const auto stacking = cardinals(x.rootWindow(), "_NET_CLIENT_LIST_STACKING");
        return std::find(stacking.begin(), stacking.end(), window) - stacking.begin();
    };
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == normal.winId(); }));
    EXPECT_GT(stackingIndex(panelID), stackingIndex(normal.winId())) << "the panel fell below the normal window";
    EXPECT_EQ(geometryOf(panelID), frame);
    EXPECT_EQ(panelView->geometry(), QRect(QPoint(), frame.size())) << "the view does not fill the panel";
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
    EXPECT_EQ(runTool("xdotool", {"getwindowfocus"}), std::to_string(panelID));
    EXPECT_EQ(normal.presses, 1);
}

TEST_F(PanelWindowTest, InteractiveRegionShapesTheInputAndWithoutCompositorAlsoTheDrawing)
{
    const QRegion whole(QRect(QPoint(), frame.size()));
    const QRegion withAccessory = QRegion(chrome) + QRect(560, 40, 160, 120);
    for (const QRegion& region : {QRegion(chrome), withAccessory, QRegion()}) {
        window->setInteractiveRegion(region);
        // The panel's requests travel on Qt's connection: the server may answer ours first.
        const QRegion drawing = isCompositorRunning() ? whole : region;
        EXPECT_TRUE(waitUntil([&] { return shape(XCB_SHAPE_SK_INPUT) == region; })) << "input shape";
        EXPECT_TRUE(waitUntil([&] { return shape(XCB_SHAPE_SK_BOUNDING) == drawing; })) << "bounding shape";
    }
}

} // namespace
