#include "linux/x11/X11TarrowPanelWindow.h"

#include "Support/StartupTrace.h"

#include <xcb/shape.h>
#include <xcb/xinput.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every window manager reads this desktop number as "all desktops".
constexpr std::uint32_t allDesktops = 0xFFFFFFFF;

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t* qtConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Interns every name with one round trip.
std::vector<xcb_atom_t> internAtoms(xcb_connection_t* connection, const std::vector<std::string>& names)
{
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const auto& name : names) {
        cookies.push_back(xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()));
    }
    std::vector<xcb_atom_t> atoms;
    for (const auto cookie : cookies) {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
        atoms.push_back(reply ? reply->atom : XCB_NONE);
    }
    return atoms;
}

// The number of the X screen whose root window is the window's root.
int screenNumberOf(xcb_connection_t* connection, xcb_window_t window)
{
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!geometry) {
        return 0;
    }
    int number = 0;
    for (auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection)); roots.rem > 0;
         xcb_screen_next(&roots), ++number) {
        if (roots.data->root == geometry->root) {
            return number;
        }
    }
    return 0;
}

std::vector<xcb_rectangle_t> nativeRectangles(const QRegion& region, double devicePixelRatio)
{
    std::vector<xcb_rectangle_t> rectangles;
    for (const QRect& rect : region) {
        const QRect native = QRectF(rect.x() * devicePixelRatio, rect.y() * devicePixelRatio,
                                    rect.width() * devicePixelRatio, rect.height() * devicePixelRatio)
                                 .toAlignedRect();
        rectangles.push_back(
            xcb_rectangle_t{static_cast<std::int16_t>(native.x()), static_cast<std::int16_t>(native.y()),
                            static_cast<std::uint16_t>(native.width()), static_cast<std::uint16_t>(native.height())});
    }
    return rectangles;
}

} // namespace

// Follows what happens to the native window: the frame a window manager puts around it
// exists only once the window is managed (the shapes are applied again whenever the window
// is exposed), a window manager may place it elsewhere, and may focus it. A window manager
// frames a window as it maps it, so the frames are looked up again only when the window
// comes to be exposed, not at every exposure of a shown window (each resize of the panel
// brings one, and the lookup is several round trips to the X server).
class X11TarrowPanelWindow::WindowWatcher final : public QObject {
public:
    explicit WindowWatcher(X11TarrowPanelWindow& window) : window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Expose: {
            StartupTrace::mark("panel exposed");
            const bool wasExposed = std::exchange(exposed_, static_cast<QWindow*>(watched)->isExposed());
            if (wasExposed) {
                window_.refreshCompositing();
            } else {
                window_.refreshSurroundings();
            }
            window_.applyInteractiveRegion();
            window_.keepOnFrame();
            break;
        }
        case QEvent::Move: window_.keepOnFrame(); break;
        case QEvent::MouseButtonPress: window_.pressedSinceFocusOut_ = true; break;
        case QEvent::FocusIn:
            window_.compositor_->dropFocusHandBack();
            window_.noteFocusTaken();
            break;
        case QEvent::FocusOut:
            window_.pressedSinceFocusOut_ = false;
            window_.focusAskedSinceFocusOut_ = false;
            break;
        default: break;
        }
        return false;
    }

private:
    X11TarrowPanelWindow& window_;
    bool exposed_ = false;
};

// Follows the desktop's active window (the root window's _NET_ACTIVE_WINDOW), so that the
// focus can go back to the window that had it before a click on the panel took it.
class X11TarrowPanelWindow::ActiveWindowWatcher final : public QAbstractNativeEventFilter {
public:
    ActiveWindowWatcher(X11TarrowPanelWindow& window, xcb_window_t root) : window_(window), root_(root)
    {
        // The root window's events this connection asks for are Qt's too: they are added to.
        xcb_connection_t* connection = window_.connection_;
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, root_), nullptr));
        if (attributes && (attributes->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE) == 0) {
            const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(connection, root_, XCB_CW_EVENT_MASK, &mask);
        }
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~ActiveWindowWatcher() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    ActiveWindowWatcher(const ActiveWindowWatcher&) = delete;
    ActiveWindowWatcher& operator=(const ActiveWindowWatcher&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
            if (notify->window == root_ && notify->atom == window_.atoms_.activeWindow) {
                window_.noteActiveWindowChanged();
            }
        }
        return false;
    }

private:
    X11TarrowPanelWindow& window_;
    xcb_window_t root_;
};

// On XWayland the compositor says when the pointer leaves an X window, and does so by itself as
// well: sway takes the pointer from the panel around a change of the keyboard focus while the
// pointer rests on it, and gives it back a few hundred milliseconds later (later still on a busy
// machine). XWayland keeps the pointer's last place either way, so where the pointer is cannot
// tell that Leave from a real one; when it comes can: a person's pointer leaving moved just
// before (the server stamps both), a resting one did not. Such a Leave is kept from Qt: an Enter
// or a motion over the window drops it, and without either it is handed on after a while, as the
// pointer may have left without the compositor saying so first.
class X11TarrowPanelWindow::PointerCrossingWatcher final : public QAbstractNativeEventFilter {
public:
    // The longest gap between a motion and a Leave that still moved the pointer out.
    static constexpr xcb_timestamp_t restingAfterMilliseconds = 100;
    // How long a Leave at rest waits for the pointer to show where it is.
    static constexpr auto heldLeaveLimit = std::chrono::milliseconds(1500);

    PointerCrossingWatcher(X11TarrowPanelWindow& window) : window_(window)
    {
        const xcb_query_extension_reply_t* input = xcb_get_extension_data(window_.connection_, &xcb_input_id);
        inputOpcode_ = input && input->present ? input->major_opcode : 0;
        heldLeave_.setSingleShot(true);
        heldLeave_.setInterval(heldLeaveLimit);
        QObject::connect(&heldLeave_, &QTimer::timeout, [this] { handOnHeldLeave(); });
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~PointerCrossingWatcher() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    PointerCrossingWatcher(const PointerCrossingWatcher&) = delete;
    PointerCrossingWatcher& operator=(const PointerCrossingWatcher&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_ENTER_NOTIFY:
        case XCB_MOTION_NOTIFY: {
            // The core events put the window and the time in the same places.
            const auto* motion = static_cast<const xcb_enter_notify_event_t*>(message);
            if (motion->event == window_.window_) {
                notePointerOver(motion->time);
            }
            return false;
        }
        case XCB_LEAVE_NOTIFY: {
            const auto* leave = static_cast<const xcb_leave_notify_event_t*>(message);
            return leave->event == window_.window_ && holdsLeave(leave->mode, leave->time);
        }
        case XCB_GE_GENERIC: break;
        default: return false;
        }
        const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
        if (inputOpcode_ == 0 || generic->extension != inputOpcode_) {
            return false;
        }
        switch (generic->event_type) {
        case XCB_INPUT_ENTER:
        case XCB_INPUT_MOTION: {
            // Motion events put the window and the time where crossings do.
            const auto* crossing = static_cast<const xcb_input_enter_event_t*>(message);
            if (crossing->event == window_.window_) {
                notePointerOver(crossing->time);
            }
            return false;
        }
        case XCB_INPUT_LEAVE: {
            const auto* leave = static_cast<const xcb_input_leave_event_t*>(message);
            return leave->event == window_.window_ && holdsLeave(leave->mode, leave->time);
        }
        default: return false;
        }
    }

private:
    void notePointerOver(xcb_timestamp_t time)
    {
        lastOver_ = time;
        heldLeave_.stop();
    }

    bool holdsLeave(std::uint8_t mode, xcb_timestamp_t time)
    {
        if (heldLeave_.isActive()) {
            // Held already: the first one is handed on, if need be.
            return true;
        }
        if (mode != XCB_NOTIFY_MODE_NORMAL || !lastOver_ || time - *lastOver_ <= restingAfterMilliseconds) {
            return false;
        }
        heldLeave_.start();
        return true;
    }

    void handOnHeldLeave()
    {
        lastOver_.reset();
        if (QWindow* window = window_.panel_ ? window_.panel_->windowHandle() : nullptr) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(window, &leave);
        }
    }

    X11TarrowPanelWindow& window_;
    std::uint8_t inputOpcode_ = 0;
    // The server time the pointer was last seen over the window.
    std::optional<xcb_timestamp_t> lastOver_;
    QTimer heldLeave_;
};

X11TarrowPanelWindow::X11TarrowPanelWindow(const TarrowPanelWindowSetup& setup, bool onWayland,
                                           const PanelWindowCompositor::Maker& makeCompositor)
    : panel_(new TarrowPanel(setup.dragDestination)), frame_(setup.frame), onWayland_(onWayland)
{
    const StartupTrace::Step step("panel window");
    panel_->setAppearance(setup.appearance);
    panel_->setGeometry(setup.frame);
    if (setup.makeRootView) {
        if (QWidget* view = setup.makeRootView(panel_->contentHost())) {
            panel_->contentHost()->layout()->addWidget(view);
        }
    }

    connection_ = qtConnection();
    if (connection_) {
        window_ = static_cast<xcb_window_t>(panel_->winId());
        const xcb_query_extension_reply_t* shape = xcb_get_extension_data(connection_, &xcb_shape_id);
        hasShapeExtension_ = shape && shape->present;
        const auto atoms = internAtoms(
            connection_, {"_NET_WM_DESKTOP", "_NET_WM_STATE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                          "_NET_WM_STATE_SKIP_PAGER",
                          "_NET_WM_CM_S" + std::to_string(screenNumberOf(connection_, window_)), "_NET_WM_WINDOW_TYPE",
                          "_NET_WM_WINDOW_TYPE_NOTIFICATION", "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_ACTIVE_WINDOW"});
        atoms_ =
            Atoms{atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5], atoms[6], atoms[7], atoms[8], atoms[9]};
        compositor_ = makeCompositor(connection_, window_);
        windowWatcher_ = std::make_unique<WindowWatcher>(*this);
        panel_->windowHandle()->installEventFilter(windowWatcher_.get());
        Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window_), nullptr));
        if (geometry) {
            activeWindowWatcher_ = std::make_unique<ActiveWindowWatcher>(*this, geometry->root);
        }
        if (onWayland_) {
            pointerCrossingWatcher_ = std::make_unique<PointerCrossingWatcher>(*this);
        }
    }
    refreshSurroundings();
    applyInteractiveRegion();
}

X11TarrowPanelWindow::~X11TarrowPanelWindow()
{
    if (panel_) {
        panel_->windowHandle()->removeEventFilter(windowWatcher_.get());
        panel_->hide();
        // The panel may be in the middle of handing out one of its own events (a drop that
        // ends the surface): it goes once that is over.
        panel_->deleteLater();
    }
}

void X11TarrowPanelWindow::orderFront()
{
    if (!panel_) {
        return;
    }
    if (!panel_->isVisible()) {
        setDesktopPropertiesBeforeMapping();
        if (compositor_) {
            compositor_->prepareMapping(nativeFrame());
            compositor_->dropFocusHandBack();
        }
        placementCorrections_ = 0;
        noteActiveWindowChanged();
        pressedSinceFocusOut_ = false;
        const StartupTrace::Step step("panel show");
        panel_->show();
    }
    panel_->raise();
}

void X11TarrowPanelWindow::setContentOpacity(double opacity)
{
    if (panel_) {
        panel_->setContentOpacity(opacity);
    }
}

void X11TarrowPanelWindow::setAppearance(std::optional<TarrowAppearance> appearance)
{
    if (panel_) {
        panel_->setAppearance(appearance);
    }
}

void X11TarrowPanelWindow::setRegions(const QRegion& interactive, const QRegion& drawn)
{
    // The regions follow the chrome's animation, and often stay as they were.
    if (interactive == interactiveRegion_ && drawn == drawnRegion_) {
        return;
    }
    interactiveRegion_ = interactive;
    drawnRegion_ = drawn;
    applyInteractiveRegion();
}

void X11TarrowPanelWindow::applyInteractiveRegion()
{
    if (!connection_ || !hasShapeExtension_ || !panel_) {
        return;
    }
    const double scale = panel_->devicePixelRatioF();
    const auto rectangles = nativeRectangles(interactiveRegion_, scale);
    const auto count = static_cast<std::uint32_t>(rectangles.size());
    xcb_shape_rectangles(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, window_, 0, 0,
                         count, rectangles.data());
    if (isCompositing_) {
        // The compositor blends the transparent parts: the window keeps its whole shape.
        xcb_shape_mask(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window_, 0, 0, XCB_NONE);
    } else {
        const auto drawn = nativeRectangles(drawnRegion_, scale);
        xcb_shape_rectangles(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, window_,
                             0, 0, static_cast<std::uint32_t>(drawn.size()), drawn.data());
    }
    // Window managers copy the window's bounding shape to the frame they put around it, but
    // not all copy its input shape (openbox does not), and a frame without one takes every
    // click over the window.
    for (const auto& [frame, offset] : frames_) {
        xcb_shape_rectangles(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, frame,
                             static_cast<std::int16_t>(offset.x()), static_cast<std::int16_t>(offset.y()), count,
                             rectangles.data());
    }
    xcb_flush(connection_);
}

void X11TarrowPanelWindow::refreshCompositing()
{
    if (connection_ && hasShapeExtension_) {
        isCompositing_ = isCompositingManagerRunning();
    }
}

void X11TarrowPanelWindow::refreshSurroundings()
{
    if (!connection_ || !hasShapeExtension_) {
        return;
    }
    refreshCompositing();
    frames_.clear();
    for (xcb_window_t child = window_;;) {
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, child), nullptr));
        if (!tree || tree->parent == XCB_NONE || tree->parent == tree->root) {
            return;
        }
        Reply<xcb_translate_coordinates_reply_t> offset(xcb_translate_coordinates_reply(
            connection_, xcb_translate_coordinates(connection_, window_, tree->parent, 0, 0), nullptr));
        if (!offset) {
            return;
        }
        frames_.emplace_back(tree->parent, QPoint(offset->dst_x, offset->dst_y));
        child = tree->parent;
    }
}

QWindow* X11TarrowPanelWindow::windowHandle()
{
    return panel_ ? panel_->windowHandle() : nullptr;
}

void X11TarrowPanelWindow::releaseFocus()
{
    if (connection_ && panel_ && panel_->windowHandle()->isActive()) {
        compositor_->handFocusBack(focusBeforeShow_);
    }
}

bool X11TarrowPanelWindow::takeFocus()
{
    if (!connection_ || !panel_ || !panel_->isVisible()) {
        return false;
    }
    if (!panel_->windowHandle()->isActive()) {
        noteActiveWindowChanged();
        if (!compositor_->canHandFocusBack(focusBeforeShow_)) {
            return false;
        }
    }
    compositor_->dropFocusHandBack();
    focusAskedSinceFocusOut_ = true;
    compositor_->takeFocus();
    return true;
}

void X11TarrowPanelWindow::noteActiveWindowChanged()
{
    const xcb_window_t active = activeWindow();
    // On Wayland no active X window means a native window has the focus: an X window that had
    // it earlier is no longer the one to go back to.
    if ((active != XCB_NONE || onWayland_) && active != window_
        && std::ranges::none_of(frames_, [active](const auto& frame) { return frame.first == active; })) {
        focusBeforeShow_ = active;
    }
}

void X11TarrowPanelWindow::close()
{
    if (panel_) {
        panel_->close();
    }
}

void X11TarrowPanelWindow::setDesktopPropertiesBeforeMapping()
{
    if (!connection_) {
        return;
    }
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atoms_.desktop, XCB_ATOM_CARDINAL, 32, 1,
                        &allDesktops);
    // Window managers keep notifications above every other window, full-screen ones too;
    // those that know no notifications take the utility window Qt makes of a tool window.
    const xcb_atom_t types[] = {atoms_.notificationType, atoms_.utilityType};
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atoms_.windowType, XCB_ATOM_ATOM, 32,
                        std::size(types), types);
    // Qt adds its own states to these when it maps the window (above others, for the panel).
    const xcb_atom_t states[] = {atoms_.sticky, atoms_.skipTaskbar, atoms_.skipPager};
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atoms_.state, XCB_ATOM_ATOM, 32, std::size(states),
                        states);
    xcb_flush(connection_);
}

bool X11TarrowPanelWindow::isCompositingManagerRunning() const
{
    Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, atoms_.compositingManager), nullptr));
    return owner && owner->owner != XCB_NONE;
}

void X11TarrowPanelWindow::keepOnFrame()
{
    if (!connection_ || !panel_ || !panel_->isVisible()) {
        return;
    }
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window_), nullptr));
    if (!geometry) {
        return;
    }
    Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window_, geometry->root, 0, 0), nullptr));
    const QRect target = nativeFrame();
    if (!origin || QPoint(origin->dst_x, origin->dst_y) == target.topLeft()) {
        return;
    }
    // A window manager that keeps moving it (a tiling one) is left to do so.
    constexpr int correctionLimit = 4;
    if (placementCorrections_ >= correctionLimit) {
        return;
    }
    ++placementCorrections_;
    compositor_->moveToFrame(target);
}

QRect X11TarrowPanelWindow::nativeFrame() const
{
    const double scale = panel_->devicePixelRatioF();
    return QRectF(frame_.x() * scale, frame_.y() * scale, frame_.width() * scale, frame_.height() * scale)
        .toAlignedRect();
}

void X11TarrowPanelWindow::noteFocusTaken()
{
    if (!connection_ || pressedSinceFocusOut_ || focusAskedSinceFocusOut_) {
        return;
    }
    // A click focuses the window before the window gets the press: the press may still be on
    // its way.
    constexpr auto pressDelivery = std::chrono::milliseconds(150);
    QTimer::singleShot(pressDelivery, windowWatcher_.get(), [this] {
        if (pressedSinceFocusOut_ || focusAskedSinceFocusOut_ || isPointerButtonDown() || !panel_
            || !panel_->windowHandle()->isActive()) {
            return;
        }
        compositor_->handFocusBack(focusBeforeShow_);
    });
}

xcb_window_t X11TarrowPanelWindow::activeWindow() const
{
    if (!connection_) {
        return XCB_NONE;
    }
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window_), nullptr));
    if (geometry) {
        Reply<xcb_get_property_reply_t> active(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, geometry->root, atoms_.activeWindow, XCB_ATOM_WINDOW, 0, 1),
            nullptr));
        if (active && active->format == 32 && xcb_get_property_value_length(active.get()) == 4) {
            const auto window = *static_cast<const xcb_window_t*>(xcb_get_property_value(active.get()));
            if (window != XCB_NONE) {
                return window;
            }
        }
    }
    if (onWayland_) {
        // XWayland's focus then rests on the compositor's own window for "no X window".
        return XCB_NONE;
    }
    Reply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    return focus && focus->focus > XCB_INPUT_FOCUS_POINTER_ROOT ? focus->focus : XCB_NONE;
}

bool X11TarrowPanelWindow::isPointerButtonDown() const
{
    Reply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, window_), nullptr));
    constexpr std::uint16_t anyButton =
        XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 | XCB_BUTTON_MASK_4 | XCB_BUTTON_MASK_5;
    return pointer && (pointer->mask & anyButton) != 0;
}
