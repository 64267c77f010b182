/*
 * Keeps a view's insets current by filtering events on the view and its ancestors and by
 * subscribing to the context that hosts it. A change of parent or of a hosting property rebuilds
 * both along the present parent chain, then reads the insets again. Both routes end in one
 * publishing step, which drops values equal to the last.
 */
#include "TarrowSurface/TarrowContentInsetsObserver.h"

#include "TarrowSurface/TarrowHostedContext.h"

#include <QDynamicPropertyChangeEvent>
#include <QEvent>
#include <QWidget>

// The starting insets are read here without running the handler.
TarrowContentInsetsObserver::TarrowContentInsetsObserver(QWidget* view, Handler onChange)
    : QObject(view), view_(view), onChange_(std::move(onChange)), insets_(TarrowHostedContext::contentInsets(view))
{
    follow();
}

TarrowContentInsetsObserver::~TarrowContentInsetsObserver()
{
    unfollow();
}

void TarrowContentInsetsObserver::follow()
{
    unfollow();
    for (QWidget* widget = view_; widget; widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        watched_.emplace_back(widget);
    }
    if (TarrowHostedContext* context = TarrowHostedContext::of(view_)) {
        subscription_ = context->tarrowContentInsets.observe([this](const TarrowContentInsets& surfaceInsets) {
            // Told before the surface holds its new insets: reduce those it is about to hold.
            publish(TarrowHostedContext::contentInsets(view_, surfaceInsets));
        });
    }
}

void TarrowContentInsetsObserver::unfollow()
{
    for (const QPointer<QWidget>& widget : watched_) {
        // An ancestor may have been destroyed since it was recorded, which leaves its pointer
        // null.
        if (widget) {
            widget->removeEventFilter(this);
        }
    }
    watched_.clear();
    subscription_ = Subscription();
}

bool TarrowContentInsetsObserver::eventFilter(QObject* watched, QEvent* event)
{
    const bool moved = event->type() == QEvent::ParentChange;
    const bool attached =
        event->type() == QEvent::DynamicPropertyChange
        && TarrowHostedContext::isHostingProperty(static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName());
    if (moved || attached) {
        follow();
        publish(TarrowHostedContext::contentInsets(view_));
    }
    return QObject::eventFilter(watched, event);
}

void TarrowContentInsetsObserver::publish(const TarrowContentInsets& seen)
{
    if (seen == insets_) {
        return;
    }
    // Stored before the handler runs, so insets() called from inside it already gives the new
    // value.
    insets_ = seen;
    if (onChange_) {
        onChange_(seen);
    }
}
