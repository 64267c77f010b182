/*
 * Runs a focus hand-back as a small state machine around `declined_`. `handFocusBack` saves the
 * window's focus properties, strips them and sends the X focus to the root window; a timer then
 * polls through `watchFocus` until `restore` may put the saved values back. Dropping the
 * hand-back, taking the focus and destruction all go through `restore` too, so none of them leaves
 * the window declining the focus. A hand-back to another X window is left to `x11_`.
 */
#include "linux/x11/MutterPanelCompositor.h"

#include "linux/x11/XcbReply.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// ICCCM: the first of WM_HINTS' fields says which others are set; the second is the input hint.
constexpr std::uint32_t inputHintFlag = 1;
// A shorter or absent WM_HINTS is padded with zeros to this many fields before it is changed.
constexpr std::size_t wmHintsFields = 9;

// How often the focus is looked at while the window declines it: Mutter moves it on within a
// few of them.
constexpr std::chrono::milliseconds focusWatchInterval{10};

// With `onlyIfExists`, XCB_NONE where no client has named the atom yet.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name, bool onlyIfExists = false)
{
    const auto reply = ownedXcbReply(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, onlyIfExists ? 1 : 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : XCB_NONE;
}

// Reads at most 64 values of 32 bits. A failed request, an absent property and one of another type
// or format all come back as an empty list.
template <typename Value>
std::vector<Value> propertyValues(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                  xcb_atom_t type)
{
    const auto reply = ownedXcbReply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, 64), nullptr));
    if (!reply || reply->format != 32 || reply->type != type) {
        return {};
    }
    const auto* values = static_cast<const Value*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: a WM_HINTS of 36 bytes gives 9 values.
    return std::vector<Value>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

// An empty list stands for an absent property, as in `propertyValues`, so restoring one the window
// never had deletes it again.
void setOrDelete(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                 const std::vector<std::uint32_t>& values)
{
    if (values.empty()) {
        xcb_delete_property(connection, window, property);
    } else {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 32,
                            static_cast<std::uint32_t>(values.size()), values.data());
    }
}

} // namespace

MutterPanelCompositor::MutterPanelCompositor(xcb_connection_t* connection, xcb_window_t window,
                                             std::unique_ptr<PanelWindowCompositor> x11)
    : connection_(connection), window_(window), x11_(std::move(x11))
{
    watch_.setInterval(focusWatchInterval);
    QObject::connect(&watch_, &QTimer::timeout, [this] { watchFocus(); });
}

MutterPanelCompositor::~MutterPanelCompositor()
{
    restore();
}

bool MutterPanelCompositor::managesWindow(xcb_connection_t* connection, xcb_window_t window)
{
    if (!connection) {
        return false;
    }
    const auto geometry =
        ownedXcbReply(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!geometry) {
        return false;
    }
    // Looked up without creating them: if either name is unknown to the server, no window can
    // carry that property.
    const xcb_atom_t check = internAtom(connection, "_NET_SUPPORTING_WM_CHECK", true);
    const xcb_atom_t version = internAtom(connection, "_MUTTER_VERSION", true);
    if (check == XCB_NONE || version == XCB_NONE) {
        return false;
    }
    const auto manager = propertyValues<xcb_window_t>(connection, geometry->root, check, XCB_ATOM_WINDOW);
    if (manager.size() != 1) {
        return false;
    }
    // Asks for zero bytes, since only the type matters: it is XCB_NONE when the property does not
    // exist.
    const auto mark = ownedXcbReply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, manager.front(), version, XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
        nullptr));
    return mark && mark->type != XCB_NONE;
}

void MutterPanelCompositor::handFocusBack(xcb_window_t previous)
{
    // Must come before the properties are read: during an earlier hand-back they are the stripped
    // ones, which would then be saved as the window's own.
    dropFocusHandBack();
    if (previous != XCB_NONE && previous != window_) {
        x11_->handFocusBack(previous);
        return;
    }
    const xcb_window_t root = rootWindow();
    // Neither step can be done without the root window and both atoms, so `x11_` gets the call
    // even with no other window to name.
    if (root == XCB_NONE || !internAtoms()) {
        x11_->handFocusBack(previous);
        return;
    }
    FocusProperties before{propertyValues<std::uint32_t>(connection_, window_, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS),
                           propertyValues<xcb_atom_t>(connection_, window_, protocolsAtom_, XCB_ATOM_ATOM)};
    std::vector<std::uint32_t> hints = before.hints;
    hints.resize(std::max(hints.size(), wmHintsFields), 0);
    // Flags of 2 become 3, keeping the other hints; with the input field at 0 this reads as "input
    // hint given, no focus wanted".
    hints[0] |= inputHintFlag;
    hints[1] = 0;
    std::vector<xcb_atom_t> protocols = before.protocols;
    std::erase(protocols, takeFocusAtom_);
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                        static_cast<std::uint32_t>(hints.size()), hints.data());
    setOrDelete(connection_, window_, protocolsAtom_, XCB_ATOM_ATOM, protocols);
    // Mutter reads the properties anew as it handles each change of them, which may be after
    // they changed back: they are put back only once it has handled the focus that follows
    // (`watchFocus`).
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, root, XCB_CURRENT_TIME);
    xcb_flush(connection_);
    declined_ = std::move(before);
    declinedFor_.start();
    watch_.start();
}

void MutterPanelCompositor::dropFocusHandBack()
{
    restore();
    x11_->dropFocusHandBack();
}

void MutterPanelCompositor::takeFocus()
{
    restore();
    x11_->takeFocus();
}

void MutterPanelCompositor::watchFocus()
{
    if (!declined_) {
        watch_.stop();
        return;
    }
    // Mutter has chosen the window to focus once the focus has left the root window: it is no
    // longer kept from choosing the panel's.
    const auto focus = ownedXcbReply(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    // A failed reply ends the wait as well. At one look every 10 ms, the 2000 ms deadline allows
    // about 200 of them.
    if (!focus || focus->focus != root_ || declinedFor_.elapsed() >= restoreDeadline.count()) {
        restore();
    }
}

void MutterPanelCompositor::restore()
{
    watch_.stop();
    if (!declined_) {
        return;
    }
    // Emptying `declined_` makes a second call do nothing, so old values cannot overwrite
    // properties set since.
    const FocusProperties before = *std::exchange(declined_, std::nullopt);
    setOrDelete(connection_, window_, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, before.hints);
    setOrDelete(connection_, window_, protocolsAtom_, XCB_ATOM_ATOM, before.protocols);
    xcb_flush(connection_);
}

bool MutterPanelCompositor::internAtoms()
{
    // Kept once found; after a failure the next hand-back asks for both again.
    if (protocolsAtom_ == XCB_NONE || takeFocusAtom_ == XCB_NONE) {
        protocolsAtom_ = internAtom(connection_, "WM_PROTOCOLS");
        takeFocusAtom_ = internAtom(connection_, "WM_TAKE_FOCUS");
    }
    return protocolsAtom_ != XCB_NONE && takeFocusAtom_ != XCB_NONE;
}

xcb_window_t MutterPanelCompositor::rootWindow()
{
    // Without a connection this stays XCB_NONE, so `handFocusBack` never sets `declined_` and
    // `restore` never reaches the null connection.
    if (root_ == XCB_NONE && connection_) {
        const auto geometry =
            ownedXcbReply(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window_), nullptr));
        root_ = geometry ? geometry->root : XCB_NONE;
    }
    return root_;
}
