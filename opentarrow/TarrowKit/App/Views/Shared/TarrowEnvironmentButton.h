#pragma once

#include "TarrowAnimation/TarrowAnimatedValue.h"
#include "TarrowKit/App/TarrowEnvironmentValues.h"
#include "TarrowKit/App/Views/Shared/TarrowInteractionEasing.h"
#include "TarrowKit/App/Views/Shared/TarrowKeyboardFocus.h"

#include <QAbstractButton>
#include <QAccessible>

#include <functional>
#include <memory>
#include <optional>

class QPainterPath;

// The base of every clickable control: a button drawn from the environment values of its
// subtree (it repaints and re-measures when they change) that owns hover, press and keyboard
// focus, so a control only paints. Clicks, Space and Return activate it; the style draws
// nothing of it (no bezel, no focus frame). Hover, press and keyboard focus are offered as
// amounts from 0 to 1 that switch at once, as chrome does, unless the control eases them with
// `easeInteraction`, each with its own timing; with reduced motion on they always switch at
// once. Keyboard focus is focus that came from Tab or Shift+Tab, also when it comes back from
// a popup, a dialog or another window (`TarrowKeyboardFocus`): it shows as an accent outline
// that the control draws with `paintFocusOutline`, and a click that focuses the control shows
// none. Screen readers hear a push button (a check box or radio button when checkable), named
// by `accessibleLabel`, with its checked state; one choice of a set (a tab, a card, a swatch) is
// a push button that is "selected" while chosen (`setAccessibleSelected`), or, spoken as a
// choice, a radio button checked while chosen (screen readers such as Orca speak no selected
// state of a push button); a button that switches something on and off without being
// checkable is a check box through `setAccessibleToggle`. Main thread only.
class TarrowEnvironmentButton : public QAbstractButton {
public:
    explicit TarrowEnvironmentButton(QWidget* parent = nullptr);
    ~TarrowEnvironmentButton() override;

    TarrowEnvironmentValues environment() const { return TarrowEnvironmentValues::of(this); }

    // Runs on every click.
    void setAction(std::function<void()> action) { action_ = std::move(action); }
    // Told whether the pointer is over the button each time that changes.
    void setHoverHandler(std::function<void(bool isHovering)> handler) { hoverHandler_ = std::move(handler); }

    bool isHovering() const { return hovering_; }
    bool hasKeyboardFocus() const { return hasFocus() && keyboardFocus_.isKeyboard(); }
    // The presented amounts, from 0 to 1, of hover, press (the button is down) and keyboard focus.
    double hoverAmount() const;
    double pressAmount() const;
    double focusAmount() const;
    // From now on eases hover, press and keyboard focus on `frameClock`, each over its own
    // animation (one without switches at once); or all three over `animation`.
    void easeInteraction(TarrowFrameClock& frameClock, const TarrowInteractionEasing& easing);
    void easeInteraction(TarrowFrameClock& frameClock, TarrowAnimation animation);

    // What a screen reader hears. The role is a push button, or a check box (a radio button
    // when auto-exclusive) while checkable; the label is the accessible name, else the text.
    virtual QAccessible::Role accessibleRole() const;
    virtual QString accessibleLabel() const;
    virtual QString accessibleValue() const { return {}; }
    // Whether the control is the selected one of a group (a tab, a card), as screen readers hear it.
    virtual bool isAccessibleSelected() const { return accessibleSelected_; }
    // Whether the selection is spoken as a radio button's checked state.
    bool speaksSelectionAsChoice() const { return speaksSelectionAsChoice_; }
    // Whether screen readers meet the control as one element, its label saying all that its
    // child widgets show.
    bool hidesAccessibleChildren() const { return hidesAccessibleChildren_; }
    // Tell screen readers that the label, the value or the selection changed; a change of the
    // checked state is told by the button itself.
    void notifyAccessibleLabelChanged();
    void notifyAccessibleValueChanged();
    void notifyAccessibleSelectionChanged();
    // Screen readers hear the button as an on/off toggle (a check box), on as given, and are
    // told when that changes.
    void setAccessibleToggle(bool isOn);
    std::optional<bool> accessibleToggle() const { return accessibleToggle_; }

protected:
    // Makes the control the selected one of its group, or not, and tells screen readers when
    // that changes.
    void setAccessibleSelected(bool selected);
    // From now on the selection is spoken as the checked state of a radio button.
    void speakSelectionAsChoice() { speaksSelectionAsChoice_ = true; }
    void setHidesAccessibleChildren(bool hides) { hidesAccessibleChildren_ = hides; }
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Called when the pointer enters or leaves, after `isHovering` changed.
    virtual void hoverChanged() { update(); }
    // Called when keyboard focus comes or goes, after `hasKeyboardFocus` changed.
    virtual void keyboardFocusChanged() {}
    // The accent outline around `shape`, drawn while the button has keyboard focus (faded by
    // `focusAmount`).
    void paintFocusOutline(QPainter& painter, const QPainterPath& shape, double lineWidth = 2) const;

private:
    class Amount;

    void setHovering(bool hovering);
    void followKeyboardFocus();
    void followDown();

    std::function<void()> action_;
    std::function<void(bool)> hoverHandler_;
    bool hovering_ = false;
    TarrowKeyboardFocus keyboardFocus_{this};
    bool keyboardFocusShown_ = false;
    bool down_ = false;
    bool accessibleSelected_ = false;
    bool speaksSelectionAsChoice_ = false;
    std::optional<bool> accessibleToggle_;
    bool hidesAccessibleChildren_ = false;
    std::unique_ptr<Amount> hover_;
    std::unique_ptr<Amount> press_;
    std::unique_ptr<Amount> focus_;
};
