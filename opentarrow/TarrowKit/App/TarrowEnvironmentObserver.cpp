/*
 * Keeps a view's merged environment values current. follow() puts an event filter on the view and
 * its ancestors and subscribes to each environment in the chain; a move or an attachment rebuilds
 * both, while a published value only triggers a new merge. Both paths end in publish(), which
 * drops results equal to the last ones.
 */
#include "TarrowKit/App/TarrowEnvironmentObserver.h"

#include "TarrowKit/App/TarrowEnvironment.h"

#include <QDynamicPropertyChangeEvent>
#include <QEvent>
#include <QWidget>

TarrowEnvironmentObserver::TarrowEnvironmentObserver(QWidget* view, Handler onChange)
    : QObject(view), view_(view), onChange_(std::move(onChange)), values_(TarrowEnvironmentValues::of(view))
{
    follow();
}

TarrowEnvironmentObserver::~TarrowEnvironmentObserver()
{
    unfollow();
}

void TarrowEnvironmentObserver::follow()
{
    // Dropping the old filters and subscriptions first keeps a former ancestor from still
    // reporting here.
    unfollow();
    // Every ancestor is watched because a parent change or a property change is delivered only to
    // the widget it happens to.
    for (QWidget* widget = view_; widget; widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        watched_.emplace_back(widget);
    }
    environments_ = TarrowEnvironment::chain(view_);
    for (TarrowEnvironment* environment : environments_) {
        subscriptions_.push_back(environment->values.observe(
            [this, environment](const TarrowEnvironmentValues& next) { publish(seenWith(environment, next)); }));
    }
}

void TarrowEnvironmentObserver::unfollow()
{
    for (const QPointer<QWidget>& widget : watched_) {
        // An ancestor may have been destroyed since it was watched; its QPointer is then null.
        if (widget) {
            widget->removeEventFilter(this);
        }
    }
    watched_.clear();
    subscriptions_.clear();
    environments_.clear();
}

bool TarrowEnvironmentObserver::eventFilter(QObject* watched, QEvent* event)
{
    const bool moved = event->type() == QEvent::ParentChange;
    const bool attached =
        event->type() == QEvent::DynamicPropertyChange
        && static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == TarrowEnvironment::propertyName();
    if (moved || attached) {
        follow();
        publish(TarrowEnvironmentValues::of(view_));
    }
    return QObject::eventFilter(watched, event);
}

TarrowEnvironmentValues TarrowEnvironmentObserver::seenWith(const TarrowEnvironment* changed,
                                                            const TarrowEnvironmentValues& newValues) const
{
    TarrowEnvironmentValues seen = TarrowEnvironmentValues::defaults();
    unsigned unset = TarrowEnvironment::allFields;
    for (const TarrowEnvironment* environment : environments_) {
        // The publishing environment still returns its old values at this point, so the new ones
        // are put in its place.
        const TarrowEnvironmentValues& values = environment == changed ? newValues : environment->values();
        TarrowEnvironment::copyFields(seen, values, environment->fields() & unset);
        unset &= ~environment->fields();
    }
    return seen;
}

void TarrowEnvironmentObserver::publish(TarrowEnvironmentValues seen)
{
    // A change hidden by a nearer environment ends here: a new theme from the root leaves the
    // merge equal when a closer one sets theme.
    if (seen == values_) {
        return;
    }
    // Stored before the handler runs, so values() already agrees with what the handler receives.
    values_ = std::move(seen);
    if (onChange_) {
        onChange_(values_);
    }
}
