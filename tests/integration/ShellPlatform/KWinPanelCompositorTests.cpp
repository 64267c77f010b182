// The keyboard handed back from the panel on KWin, against a fake of KWin's scripting service on
// the test's private session bus, with a stand-in for the plain X compositor below it.
#include "linux/desktop/KWinPanelCompositor.h"

#include "FakeKWinScripting.h"
#include "WaitUntil.h"
#include "linux/desktop/KWinScripts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Stands in for the plain X compositor: records the windows it is asked to hand the focus to.
class RecordingX11Compositor final : public PanelWindowCompositor {
public:
    explicit RecordingX11Compositor(std::vector<xcb_window_t>& handBacks) : handBacks_(handBacks) {}

    void prepareMapping(const QRect&) override {}
    void moveToFrame(const QRect&) override {}
    void handFocusBack(xcb_window_t previous) override { handBacks_.push_back(previous); }
    void dropFocusHandBack() override {}
    bool canHandFocusBack(xcb_window_t) const override { return false; }
    void takeFocus() override {}

private:
    std::vector<xcb_window_t>& handBacks_;
};

constexpr xcb_window_t kwinPanelWindow = 0x2a00007;
constexpr xcb_window_t kwinXterm = 0x1200003;

class KWinPanelCompositorTest : public ::testing::Test {
protected:
    std::vector<xcb_window_t> x11HandBacks;
    KWinPanelCompositor compositor{kwinPanelWindow, std::make_unique<RecordingX11Compositor>(x11HandBacks)};
};

TEST_F(KWinPanelCompositorTest, ANativeWindowGetsTheKeyboardThroughAScriptThatSkipsThePanel)
{
    FakeKWinScripting kwin(true);
    compositor.handFocusBack(XCB_NONE);
    ASSERT_TRUE(waitUntil([&] { return kwin.members.size() == 4; }, 5000));
    ASSERT_EQ(kwin.scripts.size(), 1u);
    EXPECT_TRUE(kwin.scripts[0].contains("var panel = " + QString::number(kwinPanelWindow) + ";"))
        << kwin.scripts[0].toStdString();
    EXPECT_TRUE(kwin.scripts[0].contains("workspace.activeClient = above;"));
    runEventLoopFor(100);
    EXPECT_TRUE(x11HandBacks.empty()) << "the focus was let go although the script ran";
}

TEST_F(KWinPanelCompositorTest, AnXWindowGetsTheKeyboardAsUnderXWithoutAScript)
{
    FakeKWinScripting kwin(true);
    compositor.handFocusBack(kwinXterm);
    EXPECT_EQ(x11HandBacks, std::vector<xcb_window_t>{kwinXterm});
    runEventLoopFor(200);
    EXPECT_TRUE(kwin.members.empty());
}

TEST_F(KWinPanelCompositorTest, WhereKWinTakesNoScriptTheFocusIsLetGo)
{
    compositor.handFocusBack(XCB_NONE);
    EXPECT_TRUE(waitUntil([&] { return !x11HandBacks.empty(); }, 5000));
    EXPECT_EQ(x11HandBacks, std::vector<xcb_window_t>{XCB_NONE});
}

TEST_F(KWinPanelCompositorTest, ASilentKWinLetsTheFocusGoAtTheTimeoutUnlessThePanelWasFocusedAgain)
{
    FakeKWinScripting kwin(false);
    compositor.handFocusBack(XCB_NONE);
    ASSERT_TRUE(waitUntil([&] { return !x11HandBacks.empty(); }, 2 * KWinScripts::callTimeoutMilliseconds + 5000));
    EXPECT_EQ(x11HandBacks, std::vector<xcb_window_t>{XCB_NONE});

    x11HandBacks.clear();
    compositor.handFocusBack(XCB_NONE);
    compositor.dropFocusHandBack();
    // Past the failure above: the run's first two calls each time out.
    runEventLoopFor(2 * KWinScripts::callTimeoutMilliseconds + 1000);
    EXPECT_TRUE(x11HandBacks.empty()) << "a failure that came after the panel was focused again let the focus go";
    EXPECT_TRUE(FakeKWinScripting::scriptFiles().isEmpty());
}

} // namespace
