#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>

// Gathers the changes a view hears during one turn of the event loop into one render on the
// next turn: every change calls schedule(), and the render runs once, after the changes (and
// after any published value has been stored). A view that ends first renders nothing.
class RenderOncePerTurn {
public:
    RenderOncePerTurn(QObject* owner, std::function<void()> render) : owner_(owner), render_(std::move(render)) {}

    void schedule()
    {
        if (pending_) {
            return;
        }
        pending_ = true;
        QMetaObject::invokeMethod(
            owner_,
            [this] {
                if (pending_) {
                    renderNow();
                }
            },
            Qt::QueuedConnection);
    }

    // Renders at once, also when nothing is scheduled (a view's first render).
    void renderNow()
    {
        pending_ = false;
        render_();
    }

    bool isPending() const { return pending_; }

private:
    QObject* owner_;
    std::function<void()> render_;
    bool pending_ = false;
};
