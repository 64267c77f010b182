#pragma once

#include "Support/CancellationToken.h"
#include "Support/Clock.h"
#include "Support/LifetimeGuard.h"
#include "Support/Published.h"
#include "Support/Subscription.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

class QComboBox;
class QWidget;
class TarrowPresentationPinHandle;

// Keeps the panel expanded while a view shows something the person must finish inside it (a
// confirmation, a menu, a list, a picker): while the condition holds and the view is shown, it
// holds one pin from the presentation-pinning broker of the view's services. When the condition
// ends the pin goes 0.4 s later, so a condition that flips off and on again (one menu closing as
// the next opens) never lets the panel compact in between. The view being shown or hidden by the
// program (not by the window system) counts as it appearing or disappearing; disappearing, or
// the view's end, releases the pin at once.
//
// A popup (a QMenu, a QComboBox's list, a dialog) is a window of its own: the pointer on it has
// left the panel, which would compact and take the popup with it. `whileOpen` holds the panel
// for as long as the popup is open.
//
// Each instance is a child of its view and ends with it. Main thread only; the clock must
// outlive it.
class TarrowKeepsExpanded : public QObject {
public:
    static constexpr const char* pinReason = "view-modifier";
    static constexpr Clock::Duration releaseDelay = std::chrono::milliseconds(400);

    // Holds the panel while `condition` is true.
    static TarrowKeepsExpanded* whileTrue(QWidget* view, Published<bool>& condition, Clock& clock);
    // Holds the panel while `item` holds a value; a change from one value to another is no change.
    template <typename T>
    static TarrowKeepsExpanded* whilePresent(QWidget* view, Published<std::optional<T>>& item, Clock& clock)
    {
        auto* modifier = new TarrowKeepsExpanded(view, item().has_value(), clock);
        modifier->conditionSubscription_ =
            item.observe([modifier](const std::optional<T>& value) { modifier->conditionChanged(value.has_value()); });
        modifier->appearIfShown();
        return modifier;
    }
    // Holds the panel while `popup` is open; `owner` is the panel's view it was opened from.
    static TarrowKeepsExpanded* whileOpen(QWidget* popup, QWidget* owner, Clock& clock);
    // Holds the panel while the combo box's list is open.
    static TarrowKeepsExpanded* whileOpen(QComboBox* comboBox, Clock& clock);

    ~TarrowKeepsExpanded() override;

    bool holdsPin() const { return handle_ != nullptr; }
    bool isReleasePending() const { return releaseTask_.has_value(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TarrowKeepsExpanded(QWidget* view, bool condition, Clock& clock);

    void appearIfShown();
    void conditionChanged(bool active);
    void sync(bool active);
    void scheduleRelease();
    void releaseImmediately();
    static QCoro::Task<> releaseAt(TarrowKeepsExpanded* modifier, Clock::Instant deadline,
                                   LifetimeGuard::Watcher watcher, CancellationToken token);

    QPointer<QWidget> view_;
    QPointer<QWidget> popup_;
    Clock& clock_;
    bool condition_;
    bool appeared_ = false;
    std::unique_ptr<TarrowPresentationPinHandle> handle_;
    std::optional<CancellationToken> releaseTask_;
    Subscription conditionSubscription_;
    LifetimeGuard lifetime_;
};
