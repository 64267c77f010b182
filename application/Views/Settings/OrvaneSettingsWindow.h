#pragma once

#include "DesignSystem/OrvaneAccessibleView.h"

#include <QWidget>

#include <functional>

// The settings window: an ordinary decorated, resizable top-level window. Ctrl+Q quits, as the
// content's "Quit Orvane" does, since a tray may not be shown.
// Every close (the window manager's close button, Alt+F4, `close()`) reports to `onClose`
// and only hides the window; moves and resizes of the shown window report to
// `onGeometryChanged`. Closing it never quits the application by itself. Screen readers know
// it as a window named by its title.
class OrvaneSettingsWindow final : public QWidget, public OrvaneAccessibleDescription {
public:
    struct Callbacks {
        std::function<void()> onClose;
        std::function<void()> onGeometryChanged;
        std::function<void()> onQuit;
    };

    explicit OrvaneSettingsWindow(Callbacks callbacks);

    // Fills the window with `content`, replacing any content set before.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

    // Visible for the person: shown and not minimised.
    bool isShownToPerson() const { return isVisible() && !isMinimized(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::Window; }
    QString accessibleName() const override { return windowTitle(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Callbacks callbacks_;
    QWidget* content_ = nullptr;
};
