// The compositor the wiring gives the panel's window, by session, with a stand-in for sway's IPC
// socket and a fake of KWin's scripting service on the test's private session bus.
#include "Wiring/LinuxTarrowPlatform.h"

#include "FakeKWinScripting.h"
#include "TemporaryFolder.h"
#include "linux/desktop/KWinPanelCompositor.h"
#include "linux/desktop/SwayPanelCompositor.h"
#include "linux/x11/X11PanelCompositor.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace {

// A socket listening where SWAYSOCK names, as sway's does; it accepts nothing, as a connection
// needs no more.
class ListeningSwaySocket {
public:
    explicit ListeningSwaySocket(const std::string& path) : socket_(::socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        ::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ::listen(socket_, 4);
    }
    ~ListeningSwaySocket() { ::close(socket_); }
    ListeningSwaySocket(const ListeningSwaySocket&) = delete;
    ListeningSwaySocket& operator=(const ListeningSwaySocket&) = delete;

private:
    int socket_;
};

TEST(PanelWindowCompositorChoice, FollowsTheSessionAndTheCompositorThatAnswers)
{
    struct Case {
        const char* session;
        bool wayland;
        bool swayListens;
        bool kwinOnBus;
        std::type_index expected;
        // Whether the keyboard can go back to a window that is not an X one: only then may the
        // panel take it from there.
        bool handsBackToANativeWindow;
    };
    const Case cases[] = {
        {"an X11 session, whatever else answers", false, true, true, typeid(X11PanelCompositor), true},
        {"sway", true, true, false, typeid(SwayPanelCompositor), true},
        {"KWin", true, false, true, typeid(KWinPanelCompositor), true},
        {"another compositor: neither sway, Mutter nor KWin", true, false, false, typeid(X11PanelCompositor), false},
    };
    const TemporaryFolder folder;
    const std::string swaySocketPath = (folder / "sway-ipc.sock").string();
    // Set in every case: a SWAYSOCK left from another session names a socket nobody listens on.
    setenv("SWAYSOCK", swaySocketPath.c_str(), 1);
    for (const Case& each : cases) {
        std::optional<ListeningSwaySocket> sway;
        if (each.swayListens) {
            sway.emplace(swaySocketPath);
        }
        std::optional<FakeKWinScripting> kwin;
        if (each.kwinOnBus) {
            kwin.emplace(true);
        }
        const std::unique_ptr<PanelWindowCompositor> compositor =
            LinuxTarrowPlatform::makePanelWindowCompositor(each.wayland, nullptr, 0x2a00007);
        ASSERT_NE(compositor, nullptr) << each.session;
        const PanelWindowCompositor& chosen = *compositor;
        EXPECT_EQ(std::string(typeid(chosen).name()), each.expected.name()) << each.session;
        EXPECT_EQ(compositor->canHandFocusBack(XCB_NONE), each.handsBackToANativeWindow) << each.session;
        EXPECT_TRUE(compositor->canHandFocusBack(0x1200003)) << each.session << ": an X window";
        sway.reset();
        ::unlink(swaySocketPath.c_str());
    }
    unsetenv("SWAYSOCK");
}

} // namespace
