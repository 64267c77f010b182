#pragma once

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QWidget>

// Notes each paint of a widget in the watched window.
class WindowPaintWatcher : public QObject {
public:
    explicit WindowPaintWatcher(const QWidget& window) : window_(window)
    {
        QApplication::instance()->installEventFilter(this);
    }
    ~WindowPaintWatcher() override { QApplication::instance()->removeEventFilter(this); }

    int paints = 0;

    // Runs the event loop, asleep while nothing is due, until a paint after `before` has been
    // handled, so the time it takes holds no waiting of ours.
    void waitForPaintAfter(int before)
    {
        if (paints > before) {
            return;
        }
        QEventLoop loop;
        waiting_ = &loop;
        loop.exec();
        waiting_ = nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window() == &window_) {
            ++paints;
            if (waiting_) {
                // Once this paint and the others of its turn are done.
                QMetaObject::invokeMethod(waiting_, &QEventLoop::quit, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    const QWidget& window_;
    QEventLoop* waiting_ = nullptr;
};
