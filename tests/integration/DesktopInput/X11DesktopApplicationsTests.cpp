/*
 * Checks how the active X window is turned into an application identifier and a display name,
 * against a private Xvfb server. The fixture writes two desktop entries to a temporary folder,
 * points the XDG variables at it, and only then builds the object under test from that
 * environment. Tests create unmapped windows with chosen properties, announce one on the root
 * window and compare the answer. Server and environment outlive a single test, so teardown
 * restores the variables and withdraws the announcement.
 */
#include "linux/x11/X11DesktopApplications.h"
#include "linux/x11/XcbConnection.h"

#include "fake/ManualClock.h"

#include "TemporaryFolder.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using Application = DesktopApplications::Application;

XvfbServer& server()
{
    // Started at the first call and kept until the process ends, so root window properties carry
    // over from one test to the next.
    static XvfbServer instance;
    return instance;
}

void writeFile(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

class X11DesktopApplicationsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The file name without its ending is the identifier the tests expect, and the German name
        // is the one they expect under the locale set below.
        writeFile(folder / "data" / "applications" / "org.example.MyEditor.desktop",
                  "[Desktop Entry]\nType=Application\nName=My Editor\nName[de]=Mein Editor\nExec=my-editor %F\n");
        // The subfolder becomes part of the identifier: tests/runner.desktop is expected as
        // "tests-runner". Exec ends in this test binary's own file name, so a window carrying this
        // process's id can be matched to the entry although the folder differs.
        writeFile(folder / "data" / "applications" / "tests" / "runner.desktop",
                  "[Desktop Entry]\nType=Application\nName=Test runner\nExec=/somewhere/"
                      + std::filesystem::read_symlink("/proc/self/exe").filename().string() + "\n");
        // An existing but empty system folder keeps the machine's installed entries out of the
        // results.
        std::filesystem::create_directories(folder / "empty");
        saveAndSet("XDG_DATA_HOME", (folder / "data").string());
        saveAndSet("XDG_DATA_DIRS", (folder / "empty").string());
        saveAndSet("LC_ALL", "de_DE.UTF-8");
        // Has to come after the variables are set, because the index is built from the
        // environment.
        applications.emplace(connection, DesktopEntryIndex::fromEnvironment(clock));
    }

    void TearDown() override
    {
        // A variable that was unset before is removed again rather than left as an empty string.
        for (const auto& [name, value] : savedEnvironment) {
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        }
        setActiveWindow(std::nullopt);
    }

    void saveAndSet(const std::string& name, const std::string& value)
    {
        const char* old = std::getenv(name.c_str());
        // The old value is copied before `setenv`, which may invalidate the pointer `getenv`
        // returned.
        savedEnvironment.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }

    // An empty optional leaves that property off the window, which differs from setting it to an
    // empty value. The caller destroys the window.
    xcb_window_t createWindow(const std::optional<std::string>& wmClass, std::optional<std::uint32_t> pid)
    {
        auto* x = connection.get();
        const xcb_window_t window = xcb_generate_id(x);
        xcb_create_window(x, XCB_COPY_FROM_PARENT, window, connection.rootWindow(), 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (wmClass) {
            // The length is passed explicitly, so the zero bytes that separate and end the two
            // class strings reach the server.
            xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                                static_cast<std::uint32_t>(wmClass->size()), wmClass->data());
        }
        if (pid) {
            xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, connection.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32,
                                1, &*pid);
        }
        return window;
    }

    // No window manager runs: the test announces the active window itself.
    void setActiveWindow(std::optional<xcb_window_t> window)
    {
        auto* x = connection.get();
        const auto atom = connection.atom("_NET_ACTIVE_WINDOW");
        // No value deletes the property, while `XCB_WINDOW_NONE` is written as a property that
        // names no window; the tests use both.
        if (window) {
            xcb_change_property(x, XCB_PROP_MODE_REPLACE, connection.rootWindow(), atom, XCB_ATOM_WINDOW, 32, 1,
                                &*window);
        } else {
            xcb_delete_property(x, connection.rootWindow(), atom);
        }
    }

    TemporaryFolder folder;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment;
    XcbConnection connection{server().display()};
    ManualClock clock;
    // Optional so that construction can wait for `SetUp`, and declared after `connection` so that
    // it is destroyed first.
    std::optional<X11DesktopApplications> applications;
};

} // namespace

TEST_F(X11DesktopApplicationsTest, NamesTheActiveWindowsApplication)
{
    using namespace std::string_literals;
    struct Case {
        std::string name;
        std::optional<std::string> wmClass;
        std::optional<std::uint32_t> pid;
        Application expected;
    };
    const auto ownPid = static_cast<std::uint32_t>(getpid());
    // WM_CLASS holds the instance, a zero, the class and a zero; the `s` suffix keeps those zeros
    // in the string. "myeditor" finds MyEditor, so case does not matter there. Without an entry
    // the class becomes the name and the identifier stays empty, and the Latin-1 byte e9 comes
    // back as UTF-8 c3 a9.
    const std::vector<Case> cases = {
        {"entry by class", "my-editor\0MyEditor\0"s, std::nullopt, {"org.example.MyEditor", "Mein Editor"}},
        {"entry by instance", "myeditor\0Other\0"s, std::nullopt, {"org.example.MyEditor", "Mein Editor"}},
        {"entry by program", "runner\0Runner\0"s, ownPid, {"tests-runner", "Test runner"}},
        {"no entry", "unknown\0Unknown Tool\0"s, std::nullopt, {std::nullopt, "Unknown Tool"}},
        {"class without its ending zero", "unknown\0Unknown Tool"s, std::nullopt, {std::nullopt, "Unknown Tool"}},
        {"Latin-1 class", "caf\xe9\0Caf\xe9\0"s, std::nullopt, {std::nullopt, "Caf\xc3\xa9"}},
        {"UTF-8 class", "caf\xc3\xa9\0Caf\xc3\xa9\0"s, std::nullopt, {std::nullopt, "Caf\xc3\xa9"}},
        {"instance only", "unknown\0"s, std::nullopt, {std::nullopt, std::nullopt}},
        {"no class", std::nullopt, std::nullopt, {std::nullopt, std::nullopt}},
        {"program alone", std::nullopt, ownPid, {"tests-runner", "Test runner"}},
        {"process that does not exist", "unknown\0Unknown\0"s, 0x7ffffff0, {std::nullopt, "Unknown"}},
    };
    for (const auto& testCase : cases) {
        const auto window = createWindow(testCase.wmClass, testCase.pid);
        setActiveWindow(window);
        EXPECT_EQ(applications->frontmost(), testCase.expected) << testCase.name;
        // The root property still names the destroyed window here, but the next round replaces it
        // before asking again.
        xcb_destroy_window(connection.get(), window);
    }
}

// Covers a missing property, a property holding no window, and a property naming a window that is
// gone. The result is an empty optional, unlike a live window without a class, which gives an
// application with both fields empty.
TEST_F(X11DesktopApplicationsTest, NoActiveWindowIsNoApplication)
{
    EXPECT_EQ(applications->frontmost(), std::nullopt);

    setActiveWindow(XCB_WINDOW_NONE);
    EXPECT_EQ(applications->frontmost(), std::nullopt);

    // The length is needed because construction from a plain literal would stop at the first zero:
    // 9 + 1 + 8 + 1 = 19 bytes.
    const auto window = createWindow(std::string("my-editor\0MyEditor\0", 19), std::nullopt);
    setActiveWindow(window);
    xcb_destroy_window(connection.get(), window);
    EXPECT_EQ(applications->frontmost(), std::nullopt);
}

TEST_F(X11DesktopApplicationsTest, NamesAnApplicationByItsIdentifier)
{
    EXPECT_EQ(applications->name("org.example.MyEditor"), "Mein Editor");
    EXPECT_EQ(applications->name("tests-runner"), "Test runner");
    EXPECT_EQ(applications->name("org.example.Missing"), std::nullopt);
    EXPECT_EQ(applications->name("../org.example.MyEditor"), std::nullopt);
}
