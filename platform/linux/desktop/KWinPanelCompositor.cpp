#include "linux/desktop/KWinPanelCompositor.h"

#include "linux/desktop/KWinScripts.h"

#include <QString>

#include <utility>

KWinPanelCompositor::KWinPanelCompositor(xcb_window_t window, std::unique_ptr<PanelWindowCompositor> x11)
    : window_(window), x11_(std::move(x11)), handBack_(std::make_unique<QObject>())
{
}

void KWinPanelCompositor::handFocusBack(xcb_window_t previous)
{
    dropFocusHandBack();
    if (previous != XCB_NONE && previous != window_) {
        x11_->handFocusBack(previous);
        return;
    }
    // The panel's window is named by its X id, a number.
    const QString script = QStringLiteral(R"(
(function () {
    var panel = %1;
    var windows = workspace.clientList();
    var above = null;
    for (var index = 0; index < windows.length; ++index) {
        var candidate = windows[index];
        if (candidate.windowId === panel || !(candidate.normalWindow || candidate.dialog) || candidate.minimized
            || !(candidate.onAllDesktops || candidate.desktop === workspace.currentDesktop)) {
            continue;
        }
        if (above === null || candidate.stackingOrder > above.stackingOrder) {
            above = candidate;
        }
    }
    if (above !== null) {
        workspace.activeClient = above;
    }
})();
)")
                               .arg(window_);
    KWinScripts::runOnce(script, handBack_.get(), [this](bool ran) {
        if (!ran) {
            // Withdrawing the panel's window would make KWin pass the focus on, but would take
            // the panel off the screen for several frames.
            x11_->handFocusBack(XCB_NONE);
        }
    });
}

void KWinPanelCompositor::dropFocusHandBack()
{
    // The run's calls and its answer go with the object they answer to.
    handBack_ = std::make_unique<QObject>();
}
