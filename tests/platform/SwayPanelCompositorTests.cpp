// The keyboard handed back from the panel in a sway session, against a stand-in for sway's IPC
// socket: the window sway's focus history names is focused, unless the panel was focused again
// before sway's tree came.
#include "linux/desktop/SwayPanelCompositor.h"

#include "SwaySocket.h"
#include "TemporaryFolder.h"
#include "WaitUntil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <memory>
#include <string>

namespace {

// The same id goes into the panel's "window" field in the tree below, which ties container 20 to
// the panel. The two must stay equal.
constexpr xcb_window_t swayPanelWindow = 4194309;

// Stands in for the plain X compositor, which an open channel to sway never asks.
class UnaskedX11Compositor final : public PanelWindowCompositor {
public:
    // The methods that would act on X11 report a failure when called, so any fallback to the plain
    // compositor shows up in the test.
    void prepareMapping(const QRect&) override { ADD_FAILURE() << "prepareMapping"; }
    void moveToFrame(const QRect&) override { ADD_FAILURE() << "moveToFrame"; }
    void handFocusBack(xcb_window_t) override { ADD_FAILURE() << "handFocusBack"; }
    // Silent on purpose: the second case calls dropFocusHandBack() itself, and passing that call
    // on is no error.
    void dropFocusHandBack() override {}
    bool canHandFocusBack(xcb_window_t) const override { return false; }
    void takeFocus() override { ADD_FAILURE() << "takeFocus"; }
};

// A workspace with a native window (container 10), focused before the panel (container 20).
std::string treeWithAWindowBeforeThePanel()
{
    const QJsonObject native{{"id", 10}, {"type", "con"}, {"nodes", QJsonArray()}, {"floating_nodes", QJsonArray()}};
    const QJsonObject panel{{"id", 20},
                            {"type", "floating_con"},
                            {"window", static_cast<qint64>(swayPanelWindow)},
                            {"nodes", QJsonArray()},
                            {"floating_nodes", QJsonArray()}};
    // Sway lists "focus" with the most recently focused child first, so 20, 10 means the panel has
    // the keyboard and container 10 had it before. Swapping the two would make the native window
    // the current one.
    const QJsonObject workspace{{"id", 3},
                                {"type", "workspace"},
                                {"nodes", QJsonArray{native}},
                                {"floating_nodes", QJsonArray{panel}},
                                {"focus", QJsonArray{20, 10}}};
    const QJsonObject output{{"id", 2}, {"type", "output"}, {"nodes", QJsonArray{workspace}}, {"focus", QJsonArray{3}}};
    const QJsonObject root{{"id", 1}, {"type", "root"}, {"nodes", QJsonArray{output}}, {"focus", QJsonArray{2}}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact).toStdString();
}

std::unique_ptr<SwayPanelCompositor> compositorOn(const SwaySocket& sway)
{
    // The variable is set only while connecting, so the socket's path does not stay in the
    // environment of later tests.
    setenv("SWAYSOCK", sway.path().c_str(), 1);
    std::unique_ptr<SwayCommands> commands = SwayCommands::connectFromEnvironment();
    unsetenv("SWAYSOCK");
    return std::make_unique<SwayPanelCompositor>(std::move(commands), swayPanelWindow,
                                                 std::make_unique<UnaskedX11Compositor>());
}

TEST(SwayPanelCompositor, TheWindowFocusedBeforeThePanelGetsTheKeyboardUnlessThePanelWasFocusedAgain)
{
    const TemporaryFolder folder;
    {
        const SwaySocket sway(folder, {treeWithAWindowBeforeThePanel(), R"([{"success": true}])"});
        // The compositor is declared after the socket and so goes first, closing its end before
        // the server thread is joined.
        const auto compositor = compositorOn(sway);
        compositor->handFocusBack(XCB_NONE);
        // Two frames are due, the tree request and then the focus command. The wait is an ASSERT
        // because the next line indexes the second frame.
        ASSERT_TRUE(waitUntil([&] { return sway.received().size() == 2; }, 5000));
        EXPECT_EQ(sway.received()[1], SwaySocket::commandFrame("[con_id=10] focus"));
    }
    std::filesystem::remove(folder / "sway-ipc.sock");
    {
        const SwaySocket sway(folder, {treeWithAWindowBeforeThePanel(), R"([{"success": true}])"});
        const auto compositor = compositorOn(sway);
        compositor->handFocusBack(XCB_NONE);
        // The hand-back is dropped right after it was asked for, before the test waits for any
        // frame.
        compositor->dropFocusHandBack();
        ASSERT_TRUE(waitUntil([&] { return sway.received().size() == 1; }, 5000));
        // A focus command that should not be sent needs time to arrive. Without this wait the
        // count would still be 1 simply because it was read too early.
        runEventLoopFor(300);
        EXPECT_EQ(sway.received().size(), 1u) << "the tree that came after the panel was focused again moved the focus";
    }
}

} // namespace
