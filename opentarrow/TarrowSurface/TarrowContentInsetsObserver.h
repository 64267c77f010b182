#pragma once

#include "Support/Subscription.h"
#include "TarrowSurface/TarrowContentInsets.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QWidget;

// Tells a hosted view when the content insets it sees change: the surface publishes new insets,
// the view (or one of its ancestors) moves to another parent or into another surface. The handler
// gets the insets the view sees from now on, as TarrowHostedContext::contentInsets gives them, and
// runs only when they differ from the last ones it got. A child of the view; main thread only.
class TarrowContentInsetsObserver : public QObject {
public:
    using Handler = std::function<void(const TarrowContentInsets&)>;

    TarrowContentInsetsObserver(QWidget* view, Handler onChange);
    ~TarrowContentInsetsObserver() override;

    // The insets the view saw when the handler last ran (or when observing began).
    const TarrowContentInsets& insets() const { return insets_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void unfollow();
    void publish(const TarrowContentInsets& seen);

    QPointer<QWidget> view_;
    Handler onChange_;
    TarrowContentInsets insets_;
    std::vector<QPointer<QWidget>> watched_;
    Subscription subscription_;
};
