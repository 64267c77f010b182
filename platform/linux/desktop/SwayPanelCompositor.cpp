#include "linux/desktop/SwayPanelCompositor.h"

#include <QJsonObject>

#include <chrono>
#include <optional>
#include <string>
#include <utility>

namespace {

// sway's criteria for one X window: sway's id of an X window is the X window's.
std::string swayCriteria(xcb_window_t window)
{
    return "[id=" + std::to_string(window) + "]";
}

} // namespace

SwayPanelCompositor::SwayPanelCompositor(std::unique_ptr<SwayCommands> sway, xcb_window_t window,
                                         std::unique_ptr<PanelWindowCompositor> x11)
    : sway_(std::move(sway)), window_(window), x11_(std::move(x11))
{
}

void SwayPanelCompositor::prepareMapping(const QRect& frame)
{
    if (rulesSet_ || !sway_->isOpen()) {
        x11_->prepareMapping(frame);
        return;
    }
    rulesSet_ = true;
    // The rules hold for this window alone and for its whole life: sway moves it to its frame
    // before it first shows it, and gives it no focus when it maps.
    sway_->run("no_focus " + swayCriteria(window_));
    // Quoted, or the comma would end the rule and run the second command at once.
    sway_->run("for_window " + swayCriteria(window_) + " \"sticky enable, move absolute position "
               + std::to_string(frame.x()) + " " + std::to_string(frame.y()) + "\"");
    // sway answers at once: the rules then hold before the window maps. A sway that is slower
    // than a frame holds up nothing; the window may then map where sway puts it first.
    sway_->settle(std::chrono::milliseconds(16));
}

void SwayPanelCompositor::moveToFrame(const QRect& frame)
{
    if (!sway_->isOpen()) {
        x11_->moveToFrame(frame);
        return;
    }
    sway_->run(swayCriteria(window_) + " move absolute position " + std::to_string(frame.x()) + " "
               + std::to_string(frame.y()));
}

void SwayPanelCompositor::handFocusBack(xcb_window_t previous)
{
    const std::uint64_t handBack = ++handBacks_;
    if (!sway_->isOpen()) {
        x11_->handFocusBack(previous);
        return;
    }
    // sway neither turns X focus requests into focusing a native window nor follows an X
    // window's activation request (it marks the window urgent): its own focus history names
    // the window that had the focus before the panel.
    sway_->getTree([this, handBack](std::optional<QJsonObject> tree) {
        if (handBack != handBacks_ || !tree) {
            return;
        }
        if (const std::optional<qint64> before = SwayCommands::lastFocusedBefore(*tree, window_)) {
            sway_->run("[con_id=" + std::to_string(*before) + "] focus");
        }
    });
}

void SwayPanelCompositor::dropFocusHandBack()
{
    ++handBacks_;
}

bool SwayPanelCompositor::canHandFocusBack(xcb_window_t previous) const
{
    return sway_->isOpen() || x11_->canHandFocusBack(previous);
}

void SwayPanelCompositor::takeFocus()
{
    if (!sway_->isOpen()) {
        x11_->takeFocus();
        return;
    }
    sway_->run(swayCriteria(window_) + " focus");
}
