#pragma once

#include <Qt>

class QWidget;

// Whether a control's focus is keyboard focus, from the reasons of its focus events. Focus that
// comes by Tab or Shift+Tab is keyboard focus; focus that comes by a click, a shortcut or the
// program is not. Focus that steps away to a popup (a menu, a list, the picker's pop-up), to
// another window (a dialog, or the person switching windows) and comes back is what it was when
// it left, so the outline of a control that opened a list from the keyboard is there again when
// the list closes. Every control of the kit that draws a keyboard focus look keeps one.
class TarrowKeyboardFocus {
public:
    // `owner` is the control whose focus events this follows; without one, focus that `give`
    // handed over cannot be told.
    explicit TarrowKeyboardFocus(const QWidget* owner = nullptr) : owner_(owner) {}

    // Puts the focus on `widget` as Tab would, where the person goes on with the keyboard (the
    // first control of a window that opens). A window that is not active yet only notes the
    // focus and hands it over when it activates, for no reason Tab gives: a control that keeps
    // a TarrowKeyboardFocus with itself as the owner still takes that hand-over as keyboard focus.
    static void give(QWidget& widget);

    void focusIn(Qt::FocusReason reason);
    void focusOut(Qt::FocusReason reason);

    // Whether the focus the control has (or had, while it is away at a popup or another window)
    // came from the keyboard; the control has keyboard focus while it also has the focus.
    bool isKeyboard() const { return keyboard_; }

private:
    static bool stepsAway(Qt::FocusReason reason);
    // Whether `give` left the focus with the owner for its window to hand over, and forgets it.
    bool takeGiven();

    const QWidget* owner_;
    bool keyboard_ = false;
    bool focused_ = false;
    bool away_ = false;
};
