#include "TarrowKit/App/Views/Shared/TarrowKeyboardFocus.h"

#include <QPointer>
#include <QWidget>

namespace {

// The control `give` left the focus with while its window was not active; one at a time, as
// only one window activates.
QPointer<QWidget>& givenFocus()
{
    static QPointer<QWidget> given;
    return given;
}

} // namespace

void TarrowKeyboardFocus::give(QWidget& widget)
{
    givenFocus() = widget.isActiveWindow() ? nullptr : &widget;
    widget.setFocus(Qt::TabFocusReason);
}

bool TarrowKeyboardFocus::takeGiven()
{
    QPointer<QWidget>& given = givenFocus();
    if (owner_ == nullptr || given.data() != owner_) {
        return false;
    }
    given = nullptr;
    return true;
}

bool TarrowKeyboardFocus::stepsAway(Qt::FocusReason reason)
{
    return reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason;
}

void TarrowKeyboardFocus::focusIn(Qt::FocusReason reason)
{
    const bool given = takeGiven();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
        || (given && reason == Qt::ActiveWindowFocusReason)) {
        keyboard_ = true;
    } else if (!(away_ && stepsAway(reason))) {
        keyboard_ = false;
    }
    away_ = false;
    focused_ = true;
}

void TarrowKeyboardFocus::focusOut(Qt::FocusReason reason)
{
    // Qt may tell a control more than once that the focus left (a combo box whose list opens
    // hears it twice, the second time for no reason it names): the first says how.
    if (!focused_) {
        return;
    }
    focused_ = false;
    away_ = stepsAway(reason);
    if (!away_) {
        keyboard_ = false;
    }
}
