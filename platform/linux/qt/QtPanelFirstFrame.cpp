/*
 * Holds back work until the panel window's first exposure, which an event filter on the whole
 * application detects, or until a timer runs out. Both ways end in runWaiting, which empties the
 * list, so a second call finds nothing to repeat.
 */
#include "linux/qt/QtPanelFirstFrame.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace {

constexpr int fallbackMilliseconds = 2000;

bool isPanelWindow(QObject* object)
{
    const auto* window = qobject_cast<QWindow*>(object);
    // Qt also sends an expose event when a window stops being visible.
    if (window == nullptr || !window->isExposed()) {
        return false;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("opentarrow.panel") && widget->windowHandle() == window) {
            return true;
        }
    }
    return false;
}

} // namespace

QtPanelFirstFrame::QtPanelFirstFrame()
{
    fallback_.setSingleShot(true);
    fallback_.setInterval(fallbackMilliseconds);
    connect(&fallback_, &QTimer::timeout, this, [this] { runWaiting(); });
}

QtPanelFirstFrame::~QtPanelFirstFrame()
{
    stopWatching();
}

void QtPanelFirstFrame::whenDrawn(std::function<void()> work)
{
    waiting_.push_back(std::move(work));
    // Queued even now, so that work never runs inside the caller's own call.
    if (drawn_) {
        QMetaObject::invokeMethod(
            this, [this] { runWaiting(); }, Qt::QueuedConnection);
        return;
    }
    if (!watching_) {
        watching_ = true;
        QCoreApplication::instance()->installEventFilter(this);
    }
    // Later work doesn't restart the timer: pieces added at 0 and 1500 ms both run at 2000 ms.
    if (!fallback_.isActive()) {
        fallback_.start();
    }
}

bool QtPanelFirstFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The exposure is handed on as usual and draws the window; the work comes on a later turn.
    if (event->type() == QEvent::Expose && isPanelWindow(watched)) {
        drawn_ = true;
        stopWatching();
        QMetaObject::invokeMethod(
            this, [this] { runWaiting(); }, Qt::QueuedConnection);
    }
    return false;
}

void QtPanelFirstFrame::stopWatching()
{
    if (watching_) {
        watching_ = false;
        // The application object may already be gone when this one is destroyed.
        if (QCoreApplication* application = QCoreApplication::instance()) {
            application->removeEventFilter(this);
        }
    }
}

void QtPanelFirstFrame::runWaiting()
{
    fallback_.stop();
    // The list is taken out first, so a step may call whenDrawn without disturbing the loop; its
    // new work waits for a later run.
    std::vector<std::function<void()>> work = std::exchange(waiting_, {});
    for (auto& step : work) {
        step();
    }
}
