/*
 * Finds which application the active X11 window belongs to by reading its id off the root window,
 * then its class and process id off the window itself, and matching those against the desktop
 * entries. Reading a property is split into sending the request and waiting for the reply, so that
 * two reads can be under way together. A window may close between any two steps, so a failed read
 * ends in an empty result and not in an error.
 */
#include "linux/x11/X11DesktopApplications.h"

#include "linux/x11/XcbConnection.h"

#include "Support/UnicodeText.h"

#include <QString>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>;

// `longLength` counts 32-bit units, not bytes: 2048 allows 8192 bytes of text, 1 a single number
// or window id. The 0 before the window leaves the property in place after reading.
xcb_get_property_cookie_t requestProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                          xcb_atom_t type, std::uint32_t longLength)
{
    return xcb_get_property(connection, 0, window, property, type, 0, longLength);
}

// The reply, or null when the request failed (the window is gone).
PropertyReply propertyReply(xcb_connection_t* connection, xcb_get_property_cookie_t cookie)
{
    // The caller owns an error that xcb hands out, so it is freed here; after a successful request
    // it is still null, which free() accepts.
    xcb_generic_error_t* error = nullptr;
    PropertyReply reply(xcb_get_property_reply(connection, cookie, &error), &std::free);
    std::free(error);
    return reply;
}

std::optional<std::uint32_t> firstCardinal(const PropertyReply& reply)
{
    // A window without the property still yields a reply, with format 0 and no value, so a
    // non-null reply alone does not prove there is a number to read. The length is in bytes.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) {
        return std::nullopt;
    }
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

// WM_CLASS text is Latin-1; programs that write UTF-8 there are read as they meant it.
std::optional<std::string> classText(std::string_view bytes)
{
    if (bytes.empty()) {
        return std::nullopt;
    }
    // Plain ASCII passes here unchanged. A lone byte 0xE9 is not valid UTF-8, so "Caf\xE9" goes
    // through the Latin-1 conversion and comes out as "Café".
    if (isValidUtf8(bytes)) {
        return std::string(bytes);
    }
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

// The instance and class names: two texts, each ended by a zero byte.
std::pair<std::optional<std::string>, std::optional<std::string>> windowClass(const PropertyReply& reply)
{
    if (!reply || reply->format != 8) {
        return {};
    }
    // The view points into the reply's memory; classText() copies the parts before the reply is
    // freed.
    const std::string_view value(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                 static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    // "xterm\0XTerm\0" splits at 5 into "xterm" and "XTerm\0", and the second cut drops the last
    // zero. Without any zero byte the whole value is the instance and the class stays empty.
    const auto end = value.find('\0');
    const auto instance = value.substr(0, end);
    auto rest = end == std::string_view::npos ? std::string_view() : value.substr(end + 1);
    rest = rest.substr(0, rest.find('\0'));
    return {classText(instance), classText(rest)};
}

// Programs that run the application's code rather than being it: their name says nothing
// about which application a window belongs to.
bool isInterpreter(std::string_view name)
{
    constexpr std::string_view prefixes[] = {"python", "perl", "ruby", "java", "node", "wine", "mono", "gjs", "lua"};
    constexpr std::string_view names[] = {"sh", "bash", "dash", "zsh", "env", "bwrap", "flatpak-spawn", "electron"};
    // Prefixes also catch versioned names such as "python3.11". The short names must match whole:
    // "sh" as a prefix would take in every program whose name starts with it.
    return std::any_of(std::begin(prefixes), std::end(prefixes),
                       [&](std::string_view prefix) { return name.starts_with(prefix); })
           || std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// The file name of the program a process runs, when this user may see it; none for an
// interpreter.
std::optional<std::string> executableName(std::uint32_t pid)
{
    std::error_code error;
    // The link cannot be read once the process has ended or when it belongs to another user; the
    // error code form reports that without throwing.
    const auto target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (error) {
        return std::nullopt;
    }
    auto name = target.filename().string();
    // A program replaced on disk while it runs.
    constexpr std::string_view deleted = " (deleted)";
    // "editor (deleted)" has 16 characters and loses the last 10, leaving "editor".
    if (name.ends_with(deleted)) {
        name.resize(name.size() - deleted.size());
    }
    if (name.empty() || isInterpreter(name)) {
        return std::nullopt;
    }
    return name;
}

} // namespace

X11DesktopApplications::X11DesktopApplications(XcbConnection& connection, DesktopEntryIndex index)
    : connection_(connection), index_(std::move(index))
{
}

std::optional<DesktopApplications::Application> X11DesktopApplications::frontmost()
{
    const auto window = activeWindow();
    if (!window) {
        return std::nullopt;
    }
    auto* connection = connection_.get();
    // Both requests go out before either reply is awaited, so the two reads share one wait.
    const auto classCookie = requestProperty(connection, *window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 2048);
    const auto pidCookie = requestProperty(connection, *window, connection_.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 1);
    const auto classReply = propertyReply(connection, classCookie);
    const auto pidReply = propertyReply(connection, pidCookie);
    if (!classReply || !pidReply) {
        // The window closed since it was announced.
        return std::nullopt;
    }
    const auto [instance, className] = windowClass(classReply);
    std::optional<std::string> executable;
    // Without a usable process id, or for an interpreter, `executable` stays empty and the match
    // rests on the class names alone.
    if (const auto pid = firstCardinal(pidReply); pid && *pid > 0) {
        executable = executableName(*pid);
    }
    if (auto entry = index_.match(className, instance, executable)) {
        return Application{.identifier = entry->id, .localizedName = entry->localizedName};
    }
    return Application{.identifier = std::nullopt, .localizedName = className};
}

std::optional<std::string> X11DesktopApplications::name(const std::string& identifier)
{
    if (auto entry = index_.entry(identifier)) {
        return entry->localizedName;
    }
    return std::nullopt;
}

std::optional<xcb_window_t> X11DesktopApplications::activeWindow()
{
    auto* connection = connection_.get();
    const auto reply =
        propertyReply(connection, requestProperty(connection, connection_.rootWindow(),
                                                  connection_.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 1));
    const auto window = firstCardinal(reply);
    // The property can be present and still name no window, when nothing is active.
    if (!window || *window == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    return *window;
}
