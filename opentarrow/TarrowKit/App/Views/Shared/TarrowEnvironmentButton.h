#pragma once

#include "TarrowKit/App/TarrowEnvironmentValues.h"

#include <QAbstractButton>

#include <functional>

// A button drawn from the environment values of its subtree, like TarrowEnvironmentView: it
// repaints and re-measures when they change. Clicks, Space and keyboard focus are the
// button's; the style draws nothing of it (no bezel, no focus frame): keyboard focus shows as
// an accent outline that subclasses draw with `paintFocusOutline`.
class TarrowEnvironmentButton : public QAbstractButton {
public:
    explicit TarrowEnvironmentButton(QWidget* parent = nullptr);

    TarrowEnvironmentValues environment() const { return TarrowEnvironmentValues::of(this); }
    bool isHovering() const { return hovering_; }
    // Runs on every click.
    void setAction(std::function<void()> action) { action_ = std::move(action); }
    // Told whether the pointer is over the button each time that changes.
    void setHoverHandler(std::function<void(bool isHovering)> handler) { hoverHandler_ = std::move(handler); }

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    // Called when the pointer enters or leaves, after `isHovering` changed.
    virtual void hoverChanged() { update(); }
    // The accent outline around `shape` while the button has keyboard focus.
    void paintFocusOutline(QPainter& painter, const QPainterPath& shape) const;

private:
    std::function<void()> action_;
    std::function<void(bool)> hoverHandler_;
    bool hovering_ = false;
    // Focus that came from Tab or Shift+Tab, not from the window becoming active.
    bool keyboardFocus_ = false;
};
