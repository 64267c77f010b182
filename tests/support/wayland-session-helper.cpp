// Real input and screenshots in a test's headless Wayland session where no ready-made tool
// gives them (wayland-session.sh calls it):
//   wayland-session-helper keys COMBO...   presses and releases each combination (ctrl+c,
//                                          ctrl+alt+space, escape, a…z) as a keyboard would,
//                                          on kwin through its fake-input protocol; "pause"
//                                          waits 300 ms
//   wayland-session-helper click X Y       moves the pointer to (X, Y) and clicks its left button
//                                          (on sway through the virtual pointer protocol, on
//                                          kwin through fake input); prints "clicked" after
//                                          it, and on sway keeps the pointer 4 s more
//   wayland-session-helper pointer        a pointer that stays, as a person's mouse does, driven
//                                          by lines on its standard input: "move X Y", "press",
//                                          "release" (the left button), "sleep MS"; prints "ok"
//                                          after each; the pointer goes at the end of the input
//                                          (sway and kwin)
//   wayland-session-helper serve-input FOLDER
//                                          on mutter, the key events and clicks of a whole
//                                          session through one remote desktop session
//                                          (requests through FIFOs in FOLDER, below)
//   wayland-session-helper screenshot FILE the whole screen as a PNG (kwin's screenshot service)
//   wayland-session-helper window TITLE [TEXT]
//                                          a native editor window (run it on Qt's Wayland
//                                          back-end) holding TEXT, all of it selected, so
//                                          Ctrl+C copies it; prints "focused" or "unfocused"
//                                          whenever it gains or loses the keyboard focus
// WAYLAND_COMPOSITOR names the compositor; WAYLAND_DISPLAY and DBUS_SESSION_BUS_ADDRESS reach it.
#include "fake-input-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QImage>
#include <QPlainTextEdit>
#include <QWindow>
#include <QThread>

#include <linux/input-event-codes.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr unsigned long pauseMilliseconds = 300;

// Linux key codes, which both compositors take; none for "pause".
std::optional<std::vector<std::uint32_t>> keyCodes(const std::string& combination)
{
    if (combination == "pause") {
        return std::vector<std::uint32_t>{};
    }
    static const std::map<std::string, std::uint32_t> named = {
        {"ctrl", KEY_LEFTCTRL},  {"alt", KEY_LEFTALT}, {"shift", KEY_LEFTSHIFT},
        {"super", KEY_LEFTMETA}, {"space", KEY_SPACE}, {"escape", KEY_ESC},
        {"return", KEY_ENTER},   {"tab", KEY_TAB},     {"backspace", KEY_BACKSPACE},
    };
    static const char* const letters = "qwertyuiopasdfghjklzxcvbnm";
    static const std::uint32_t letterCodes[] = {KEY_Q, KEY_W, KEY_E, KEY_R, KEY_T, KEY_Y, KEY_U, KEY_I, KEY_O,
                                                KEY_P, KEY_A, KEY_S, KEY_D, KEY_F, KEY_G, KEY_H, KEY_J, KEY_K,
                                                KEY_L, KEY_Z, KEY_X, KEY_C, KEY_V, KEY_B, KEY_N, KEY_M};
    std::vector<std::uint32_t> codes;
    std::size_t start = 0;
    while (start <= combination.size()) {
        const std::size_t end = std::min(combination.find('+', start), combination.size());
        const std::string key = combination.substr(start, end - start);
        if (const auto found = named.find(key); found != named.end()) {
            codes.push_back(found->second);
        } else if (key.size() == 1 && std::strchr(letters, key[0])) {
            codes.push_back(letterCodes[std::strchr(letters, key[0]) - letters]);
        } else {
            return std::nullopt;
        }
        start = end + 1;
    }
    return codes;
}

// Presses the keys in order and releases them in reverse, a few milliseconds apart; no keys
// are a pause.
template <typename Send>
void typeCombination(const std::vector<std::uint32_t>& codes, Send send)
{
    if (codes.empty()) {
        QThread::msleep(pauseMilliseconds);
        return;
    }
    for (const std::uint32_t code : codes) {
        send(code, true);
        QThread::msleep(20);
    }
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
        send(*code, false);
        QThread::msleep(20);
    }
    QThread::msleep(60);
}

// The input globals the compositor offers.
struct InputGlobals {
    org_kde_kwin_fake_input* fakeInput = nullptr;
    zwlr_virtual_pointer_manager_v1* virtualPointers = nullptr;
};

void announce(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version)
{
    auto* globals = static_cast<InputGlobals*>(data);
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
        globals->fakeInput = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        globals->virtualPointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
}

void withdraw(void*, wl_registry*, std::uint32_t) {}

// A connection to the session's compositor with its input globals; `use` gets the display and
// the globals and says the exit status.
template <typename Use>
int withInputGlobals(Use use)
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "wayland-session-helper: cannot connect to the Wayland display\n");
        return 1;
    }
    InputGlobals globals;
    const wl_registry_listener listener{announce, withdraw};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &globals);
    wl_display_roundtrip(display);
    const int status = use(display, globals);
    if (globals.fakeInput) {
        org_kde_kwin_fake_input_destroy(globals.fakeInput);
    }
    if (globals.virtualPointers) {
        zwlr_virtual_pointer_manager_v1_destroy(globals.virtualPointers);
    }
    wl_registry_destroy(registry);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return status;
}

int typeOnKWin(const std::vector<std::vector<std::uint32_t>>& combinations)
{
    return withInputGlobals([&](wl_display* display, const InputGlobals& globals) {
        if (!globals.fakeInput) {
            std::fprintf(stderr, "wayland-session-helper: the compositor offers no fake input (version 4)\n");
            return 1;
        }
        org_kde_kwin_fake_input_authenticate(globals.fakeInput, "tests", "key events of a test");
        for (const auto& codes : combinations) {
            typeCombination(codes, [&](std::uint32_t code, bool pressed) {
                org_kde_kwin_fake_input_keyboard_key(globals.fakeInput, code, pressed ? 1 : 0);
                wl_display_roundtrip(display);
            });
        }
        return 0;
    });
}

// A left click at (x, y), held as long as a person's.
constexpr unsigned long clickHoldMilliseconds = 80;
constexpr unsigned long pointerStayMilliseconds = 4000;

// Tells wayland-session.sh that the click is over.
void announceClicked()
{
    std::printf("clicked\n");
    std::fflush(stdout);
}

int clickOnSway(int x, int y)
{
    return withInputGlobals([&](wl_display* display, const InputGlobals& globals) {
        if (!globals.virtualPointers) {
            std::fprintf(stderr, "wayland-session-helper: the compositor offers no virtual pointer\n");
            return 1;
        }
        zwlr_virtual_pointer_v1* pointer =
            zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.virtualPointers, nullptr);
        // A new pointer device reaches the seat first; a click sent with it may find no surface.
        wl_display_roundtrip(display);
        QThread::msleep(100);
        const auto sendNow = [&](auto request) {
            request(pointer);
            zwlr_virtual_pointer_v1_frame(pointer);
            wl_display_roundtrip(display);
        };
        // The session's one output is 1280x800.
        sendNow([&](auto* p) { zwlr_virtual_pointer_v1_motion_absolute(p, 0, x, y, 1280, 800); });
        QThread::msleep(50);
        sendNow([&](auto* p) { zwlr_virtual_pointer_v1_button(p, 0, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED); });
        QThread::msleep(clickHoldMilliseconds);
        sendNow([&](auto* p) { zwlr_virtual_pointer_v1_button(p, 0, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED); });
        // The pointer stays a while, as a person's mouse does: one that goes away leaves the
        // window under it, which a hover ends.
        announceClicked();
        QThread::msleep(pointerStayMilliseconds);
        zwlr_virtual_pointer_v1_destroy(pointer);
        return 0;
    });
}

int clickOnKWin(int x, int y)
{
    return withInputGlobals([&](wl_display* display, const InputGlobals& globals) {
        if (!globals.fakeInput) {
            std::fprintf(stderr, "wayland-session-helper: the compositor offers no fake input (version 4)\n");
            return 1;
        }
        org_kde_kwin_fake_input_authenticate(globals.fakeInput, "tests", "pointer events of a test");
        org_kde_kwin_fake_input_pointer_motion_absolute(globals.fakeInput, wl_fixed_from_int(x), wl_fixed_from_int(y));
        wl_display_roundtrip(display);
        QThread::msleep(50);
        org_kde_kwin_fake_input_button(globals.fakeInput, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
        wl_display_roundtrip(display);
        QThread::msleep(clickHoldMilliseconds);
        org_kde_kwin_fake_input_button(globals.fakeInput, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
        wl_display_roundtrip(display);
        QThread::msleep(50);
        announceClicked();
        return 0;
    });
}

// A pointer that stays until the standard input ends, moved and pressed line by line.
int servePointer(const std::string& compositor)
{
    return withInputGlobals([&](wl_display* display, const InputGlobals& globals) {
        zwlr_virtual_pointer_v1* pointer = nullptr;
        if (compositor == "sway" && globals.virtualPointers) {
            pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.virtualPointers, nullptr);
            wl_display_roundtrip(display);
        } else if (compositor == "kwin" && globals.fakeInput) {
            org_kde_kwin_fake_input_authenticate(globals.fakeInput, "tests", "pointer events of a test");
        } else {
            std::fprintf(stderr, "wayland-session-helper: no pointer to drive here\n");
            return 1;
        }
        const auto frame = [&] {
            if (pointer) {
                zwlr_virtual_pointer_v1_frame(pointer);
            }
            wl_display_roundtrip(display);
        };
        const auto button = [&](bool pressed) {
            const auto state = pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED;
            if (pointer) {
                zwlr_virtual_pointer_v1_button(pointer, 0, BTN_LEFT, state);
            } else {
                org_kde_kwin_fake_input_button(globals.fakeInput, BTN_LEFT, state);
            }
            frame();
        };
        char line[256];
        while (std::fgets(line, sizeof line, stdin)) {
            int x = 0;
            int y = 0;
            int milliseconds = 0;
            if (std::sscanf(line, "move %d %d", &x, &y) == 2) {
                if (pointer) {
                    // The session's one output is 1280x800.
                    zwlr_virtual_pointer_v1_motion_absolute(pointer, 0, x, y, 1280, 800);
                } else {
                    org_kde_kwin_fake_input_pointer_motion_absolute(globals.fakeInput, wl_fixed_from_int(x),
                                                                    wl_fixed_from_int(y));
                }
                frame();
            } else if (std::strncmp(line, "press", 5) == 0) {
                button(true);
            } else if (std::strncmp(line, "release", 7) == 0) {
                button(false);
            } else if (std::sscanf(line, "sleep %d", &milliseconds) == 1) {
                QThread::msleep(milliseconds);
            } else {
                continue;
            }
            std::printf("ok\n");
            std::fflush(stdout);
        }
        if (pointer) {
            zwlr_virtual_pointer_v1_destroy(pointer);
        }
        return 0;
    });
}

// A started remote desktop session of mutter's, handed to `use`, which says the exit status.
template <typename Use>
int withMutterRemoteDesktop(Use use)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusInterface service("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                           "org.gnome.Mutter.RemoteDesktop", bus);
    const QDBusReply<QDBusObjectPath> created = service.call("CreateSession");
    if (!created.isValid()) {
        std::fprintf(stderr, "wayland-session-helper: no remote desktop session: %s\n",
                     qPrintable(created.error().message()));
        return 1;
    }
    QDBusInterface session("org.gnome.Mutter.RemoteDesktop", created.value().path(),
                           "org.gnome.Mutter.RemoteDesktop.Session", bus);
    if (const QDBusMessage started = session.call("Start"); started.type() == QDBusMessage::ErrorMessage) {
        std::fprintf(stderr, "wayland-session-helper: the remote desktop session does not start: %s\n",
                     qPrintable(started.errorMessage()));
        return 1;
    }
    const int status = use(session);
    session.call("Stop");
    return status;
}

// Calls `method` of a remote desktop session: whether it was served.
template <typename... Arguments>
bool notify(QDBusInterface& session, const char* method, Arguments... arguments)
{
    const QDBusMessage sent = session.call(method, arguments...);
    if (sent.type() == QDBusMessage::ErrorMessage) {
        std::fprintf(stderr, "wayland-session-helper: %s\n", qPrintable(sent.errorMessage()));
        return false;
    }
    return true;
}

int typeWithMutterSession(QDBusInterface& session, const std::vector<std::vector<std::uint32_t>>& combinations)
{
    int status = 0;
    for (const auto& codes : combinations) {
        typeCombination(codes, [&](std::uint32_t code, bool pressed) {
            if (!notify(session, "NotifyKeyboardKeycode", code, pressed)) {
                status = 1;
            }
        });
    }
    return status;
}

int clickWithMutterSession(QDBusInterface& session, int x, int y)
{
    // Absolute motion needs a screen cast: the pointer goes to the top left corner first, where
    // the output's edge stops it, then by (x, y).
    const bool moved = notify(session, "NotifyPointerMotionRelative", -10000.0, -10000.0)
                       && notify(session, "NotifyPointerMotionRelative", double(x), double(y));
    QThread::msleep(50);
    if (!moved || !notify(session, "NotifyPointerButton", int(BTN_LEFT), true)) {
        return 1;
    }
    QThread::msleep(clickHoldMilliseconds);
    const bool released = notify(session, "NotifyPointerButton", int(BTN_LEFT), false);
    QThread::msleep(50);
    return released ? 0 : 1;
}

// Mutter takes the focus from every window when a remote desktop session ends: one session
// serves the key events and clicks of the whole test session. Requests come as lines through
// the FIFO FOLDER/input ("keys COMBO...", "click X Y", "move X Y", "press", "release"), and each one's exit status goes back
// through FOLDER/input-done. Prints "ready" once the session has started.
int serveInputOnMutter(const std::string& folder)
{
    return withMutterRemoteDesktop([&](QDBusInterface& session) {
        // The session's keyboard is new to the seat, and its first key reaches no window: a
        // Shift goes first.
        typeWithMutterSession(session, {{KEY_LEFTSHIFT}});
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;) {
            std::FILE* requests = std::fopen((folder + "/input").c_str(), "r");
            if (!requests) {
                return 1;
            }
            char line[4096];
            while (std::fgets(line, sizeof line, requests)) {
                std::vector<std::string> words;
                for (char* word = std::strtok(line, " \n"); word; word = std::strtok(nullptr, " \n")) {
                    words.emplace_back(word);
                }
                int status = 2;
                if (words.size() > 1 && words[0] == "keys") {
                    std::vector<std::vector<std::uint32_t>> combinations;
                    for (std::size_t index = 1; index < words.size(); ++index) {
                        if (const auto codes = keyCodes(words[index])) {
                            combinations.push_back(*codes);
                        }
                    }
                    status = combinations.size() == words.size() - 1 ? typeWithMutterSession(session, combinations) : 2;
                } else if (words.size() == 3 && words[0] == "click") {
                    status = clickWithMutterSession(session, std::atoi(words[1].c_str()), std::atoi(words[2].c_str()));
                } else if (words.size() == 3 && words[0] == "move") {
                    status = notify(session, "NotifyPointerMotionRelative", -10000.0, -10000.0)
                                     && notify(session, "NotifyPointerMotionRelative", std::atof(words[1].c_str()),
                                               std::atof(words[2].c_str()))
                                 ? 0
                                 : 1;
                } else if (words.size() == 1 && (words[0] == "press" || words[0] == "release")) {
                    status = notify(session, "NotifyPointerButton", int(BTN_LEFT), words[0] == "press") ? 0 : 1;
                }
                if (std::FILE* done = std::fopen((folder + "/input-done").c_str(), "w")) {
                    std::fprintf(done, "%d\n", status);
                    std::fclose(done);
                }
            }
            std::fclose(requests);
        }
    });
}

int screenshotOnKWin(const QString& file)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return 1;
    }
    QDBusInterface screenshots("org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
                               QDBusConnection::sessionBus());
    // The descriptor sent holds a copy of the write end: both go before reading, or the read
    // never sees the end.
    const QDBusReply<QVariantMap> reply = [&] {
        const QDBusUnixFileDescriptor writeEnd(pipeEnds[1]);
        ::close(pipeEnds[1]);
        return QDBusReply<QVariantMap>(
            screenshots.call("CaptureWorkspace", QVariantMap{}, QVariant::fromValue(writeEnd)));
    }();
    if (!reply.isValid()) {
        std::fprintf(stderr, "wayland-session-helper: no screenshot: %s\n", qPrintable(reply.error().message()));
        ::close(pipeEnds[0]);
        return 1;
    }
    // The reply comes before the pixels, which arrive raw on the pipe.
    const QVariantMap image = reply.value();
    const int width = image.value("width").toInt();
    const int height = image.value("height").toInt();
    const int stride = image.value("stride").toInt();
    const auto format = static_cast<QImage::Format>(image.value("format").toInt());
    QByteArray pixels;
    char buffer[65536];
    for (ssize_t count; (count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        pixels.append(buffer, count);
    }
    ::close(pipeEnds[0]);
    if (width <= 0 || height <= 0 || pixels.size() < qsizetype(stride) * height) {
        std::fprintf(stderr, "wayland-session-helper: the screenshot came short (%dx%d, %lld bytes)\n", width, height,
                     static_cast<long long>(pixels.size()));
        return 1;
    }
    const QImage captured(reinterpret_cast<const uchar*>(pixels.constData()), width, height, stride, format);
    // The screen is opaque, whatever the alpha channel says.
    return captured.convertToFormat(QImage::Format_RGB32).save(file, "PNG") ? 0 : 1;
}

int showWindow(const QString& title, const QString& text)
{
    QPlainTextEdit editor;
    editor.setWindowTitle(title);
    editor.setPlainText(text);
    editor.selectAll();
    editor.resize(640, 400);
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, [](QWindow* window) {
        std::printf("%s\n", window ? "focused" : "unfocused");
        std::fflush(stdout);
    });
    editor.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char* argv[])
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "window" && (argc == 3 || argc == 4)) {
        QApplication application(argc, argv);
        return showWindow(QString::fromLocal8Bit(argv[2]), argc == 4 ? QString::fromLocal8Bit(argv[3]) : QString());
    }
    QCoreApplication application(argc, argv);
    const std::string compositor = std::getenv("WAYLAND_COMPOSITOR") ? std::getenv("WAYLAND_COMPOSITOR") : "";
    if (command == "keys" && argc > 2) {
        std::vector<std::vector<std::uint32_t>> combinations;
        for (int index = 2; index < argc; ++index) {
            const auto codes = keyCodes(argv[index]);
            if (!codes) {
                std::fprintf(stderr, "wayland-session-helper: unknown keys: %s\n", argv[index]);
                return 2;
            }
            combinations.push_back(*codes);
        }
        if (compositor == "kwin") {
            return typeOnKWin(combinations);
        }
    }
    if (command == "pointer" && argc == 2) {
        return servePointer(compositor);
    }
    if (command == "serve-input" && argc == 3 && compositor == "mutter") {
        return serveInputOnMutter(argv[2]);
    }
    if (command == "click" && argc == 4) {
        const int x = std::atoi(argv[2]);
        const int y = std::atoi(argv[3]);
        if (compositor == "sway") {
            return clickOnSway(x, y);
        }
        if (compositor == "kwin") {
            return clickOnKWin(x, y);
        }
    }
    if (command == "screenshot" && argc == 3 && compositor == "kwin") {
        return screenshotOnKWin(QString::fromLocal8Bit(argv[2]));
    }
    std::fprintf(stderr, "usage: wayland-session-helper keys COMBO... (kwin) | click X Y (sway, kwin) | serve-input "
                         "FOLDER (mutter) | screenshot FILE (kwin) | window TITLE [TEXT]\n");
    return 2;
}
