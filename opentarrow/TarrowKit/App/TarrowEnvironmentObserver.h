#pragma once

#include "Support/Subscription.h"
#include "TarrowKit/App/TarrowEnvironmentValues.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QWidget;
class TarrowEnvironment;

// Tells a view when the environment values it sees change: an environment above it publishes
// new values, an environment is attached above it, or the view or one of its ancestors moves to
// another parent. The handler gets the values the view sees from now on (an environment's
// observers run before it holds its new values) and runs only when they differ from the last
// ones it got. A child of the view; main thread only.
class TarrowEnvironmentObserver : public QObject {
public:
    using Handler = std::function<void(const TarrowEnvironmentValues&)>;

    TarrowEnvironmentObserver(QWidget* view, Handler onChange);
    ~TarrowEnvironmentObserver() override;

    // The values the view saw when the handler last ran (or when observing began).
    const TarrowEnvironmentValues& values() const { return values_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void unfollow();
    void publish(TarrowEnvironmentValues seen);
    TarrowEnvironmentValues seenWith(const TarrowEnvironment* changed, const TarrowEnvironmentValues& newValues) const;

    QPointer<QWidget> view_;
    Handler onChange_;
    TarrowEnvironmentValues values_;
    std::vector<QPointer<QWidget>> watched_;
    std::vector<TarrowEnvironment*> environments_;
    std::vector<Subscription> subscriptions_;
};
