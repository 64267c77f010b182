/*
 * Answers each question about a display by chaining blocking requests to the X server, with the
 * monitor's name atom as the display id. `displayID` turns a screen name into that atom, and the
 * other queries take it back through `monitorNamed` to the first output, then to its EDID or
 * connector name. Only whether the server has monitors is settled once, in the constructor. A
 * display can vanish between two requests, so a failed step yields none, false or an empty string,
 * or falls back to another name.
 */
#include "linux/x11/XRandrDisplayIdentities.h"

#include "linux/x11/EdidBaseBlock.h"
#include "linux/x11/XcbReply.h"

#include <xcb/randr.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

// Waits for a reply; an X error (a vanished output, say) gives none and stays out of the
// event queue the rest of the process reads.
template <typename Reply, typename Cookie, typename Read>
XcbReply<Reply> replyOf(xcb_connection_t* connection, Cookie cookie, Read read)
{
    xcb_generic_error_t* error = nullptr;
    Reply* reply = read(connection, cookie, &error);
    // Because the error pointer was passed in, the error belongs to this function; after a
    // successful reply it is still null, which `free` accepts.
    std::free(error);
    return ownedXcbReply(reply);
}

} // namespace

XRandrDisplayIdentities::XRandrDisplayIdentities(XcbConnection& connection) : connection_(connection)
{
    xcb_connection_t* x = connection_.get();
    // xcb caches and owns this reply, so it must not be freed, unlike those wrapped by `replyOf`.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(x, &xcb_randr_id);
    if (!extension || !extension->present) {
        return;
    }
    const auto version =
        replyOf<xcb_randr_query_version_reply_t>(x, xcb_randr_query_version(x, 1, 5), xcb_randr_query_version_reply);
    // The minor version counts only within major version 1: 1.4 gives false, 1.5 and 2.0 give
    // true.
    hasMonitors_ = version && (version->major_version > 1 || version->minor_version >= 5);
}

std::optional<std::uint32_t> XRandrDisplayIdentities::displayID(const TarrowScreen& screen) const
{
    if (!hasMonitors_ || screen.name.isEmpty()) {
        return std::nullopt;
    }
    xcb_connection_t* x = connection_.get();
    const QByteArray name = screen.name.toUtf8();
    // The 1 asks for an existing atom only, so looking up an unknown screen name gives
    // `XCB_ATOM_NONE` rather than leaving a new atom on the server. An atom may exist for
    // unrelated reasons, hence the `monitorNamed` check afterwards.
    const auto atom = replyOf<xcb_intern_atom_reply_t>(
        x, xcb_intern_atom(x, 1, static_cast<std::uint16_t>(name.size()), name.constData()), xcb_intern_atom_reply);
    if (!atom || atom->atom == XCB_ATOM_NONE || !monitorNamed(atom->atom)) {
        return std::nullopt;
    }
    return atom->atom;
}

std::optional<std::string> XRandrDisplayIdentities::uuid(std::uint32_t displayID) const
{
    const std::optional<Monitor> monitor = monitorNamed(displayID);
    if (!monitor) {
        return std::nullopt;
    }
    QUuid identifier;
    // Without an output there is no EDID to ask for, so such a monitor goes straight to the branch
    // that hashes a name.
    if (const std::optional<EdidBaseBlock> edid = monitor->output ? edidOf(*monitor->output) : std::nullopt) {
        identifier = QUuid::createUuidV5(identifierNamespace, edid->bytes());
    } else {
        // An output named HDMI-1 without a usable EDID hashes the text "HDMI-1". If the output
        // exists but its name can't be read, the result is none; the monitor's name doesn't step
        // in.
        const std::optional<std::string> connector =
            monitor->output ? outputName(*monitor->output) : atomName(displayID);
        // An empty name is refused because all nameless displays would otherwise share one
        // identifier.
        if (!connector || connector->empty()) {
            return std::nullopt;
        }
        identifier = QUuid::createUuidV5(connectorNamespace, QByteArray::fromStdString(*connector));
    }
    return identifier.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

bool XRandrDisplayIdentities::isBuiltIn(std::uint32_t displayID) const
{
    const std::optional<std::uint32_t> connector = output(displayID);
    const std::optional<std::string> name = connector ? outputName(*connector) : std::nullopt;
    if (!name) {
        return false;
    }
    // Connector names usually end in a number, as in eDP-1, so only the start is compared, and
    // case matters.
    for (const std::string_view panel : {"eDP", "LVDS", "DSI"}) {
        if (name->starts_with(panel)) {
            return true;
        }
    }
    return false;
}

std::string XRandrDisplayIdentities::name(std::uint32_t displayID) const
{
    const std::optional<Monitor> monitor = monitorNamed(displayID);
    if (!monitor) {
        return std::string();
    }
    if (!monitor->output) {
        return atomName(displayID).value_or(std::string());
    }
    // The product name from the EDID comes first; a missing EDID or an empty product name falls
    // through to the connector name.
    if (const std::optional<EdidBaseBlock> edid = edidOf(*monitor->output)) {
        if (std::string productName = edid->productName(); !productName.empty()) {
            return productName;
        }
    }
    return outputName(*monitor->output).value_or(std::string());
}

std::optional<std::uint32_t> XRandrDisplayIdentities::output(std::uint32_t displayID) const
{
    const std::optional<Monitor> monitor = monitorNamed(displayID);
    return monitor ? monitor->output : std::nullopt;
}

// Finds the monitor by scanning the server's current list. None means no such monitor, while a
// `Monitor` with an empty `output` means it exists but has no connector; callers rely on that
// difference to fall back to the atom's name.
std::optional<XRandrDisplayIdentities::Monitor> XRandrDisplayIdentities::monitorNamed(xcb_atom_t name) const
{
    if (!hasMonitors_ || name == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    xcb_connection_t* x = connection_.get();
    // The last argument limits the list to active monitors, so a disabled one counts as not found.
    const auto monitors = replyOf<xcb_randr_get_monitors_reply_t>(
        x, xcb_randr_get_monitors(x, connection_.rootWindow(), 1), xcb_randr_get_monitors_reply);
    if (!monitors) {
        return std::nullopt;
    }
    for (auto monitor = xcb_randr_get_monitors_monitors_iterator(monitors.get()); monitor.rem > 0;
         xcb_randr_monitor_info_next(&monitor)) {
        if (monitor.data->name != name) {
            continue;
        }
        if (xcb_randr_monitor_info_outputs_length(monitor.data) == 0) {
            return Monitor{};
        }
        // A monitor spanning several outputs is represented by the first alone. The id is copied
        // out, since the list lives in the reply and is freed on return.
        return Monitor{.output = xcb_randr_monitor_info_outputs(monitor.data)[0]};
    }
    return std::nullopt;
}

std::optional<std::string> XRandrDisplayIdentities::atomName(xcb_atom_t atom) const
{
    xcb_connection_t* x = connection_.get();
    const auto reply = replyOf<xcb_get_atom_name_reply_t>(x, xcb_get_atom_name(x, atom), xcb_get_atom_name_reply);
    if (!reply) {
        return std::nullopt;
    }
    // The name in the reply has no terminating zero, so its length has to be given.
    return std::string(xcb_get_atom_name_name(reply.get()),
                       static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
}

std::optional<EdidBaseBlock> XRandrDisplayIdentities::edidOf(std::uint32_t output) const
{
    xcb_connection_t* x = connection_.get();
    const xcb_atom_t property = connection_.atom("EDID");
    if (property == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    // The length is counted in units of four bytes, so a 128-byte base block is requested as 32;
    // any extension blocks after it are left unread.
    const auto reply = replyOf<xcb_randr_get_output_property_reply_t>(
        x, xcb_randr_get_output_property(x, output, property, XCB_ATOM_ANY, 0, EdidBaseBlock::size / 4, 0, 0),
        xcb_randr_get_output_property_reply);
    // A property the output lacks still brings a reply, with format 0, so testing the reply alone
    // would not be enough.
    if (!reply || reply->format != 8) {
        return std::nullopt;
    }
    const auto* data = reinterpret_cast<const char*>(xcb_randr_get_output_property_data(reply.get()));
    const int length =
        std::min(static_cast<int>(reply->num_items), xcb_randr_get_output_property_data_length(reply.get()));
    return EdidBaseBlock::parse(QByteArray(data, length));
}

std::optional<std::string> XRandrDisplayIdentities::outputName(std::uint32_t output) const
{
    xcb_connection_t* x = connection_.get();
    const auto info = replyOf<xcb_randr_get_output_info_reply_t>(
        x, xcb_randr_get_output_info(x, output, XCB_CURRENT_TIME), xcb_randr_get_output_info_reply);
    if (!info) {
        return std::nullopt;
    }
    const auto* characters = reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get()));
    return std::string(characters, static_cast<std::size_t>(xcb_randr_get_output_info_name_length(info.get())));
}
