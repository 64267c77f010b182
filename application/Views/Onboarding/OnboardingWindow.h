#pragma once

#include "DesignSystem/OrvaneAccessibleView.h"

#include <QWidget>

#include <functional>
#include <memory>

// The setup window: frameless, 800 × 520, dark, its content a rounded rectangle. While a
// compositing manager runs, the window is translucent and the corners show the desktop;
// without one it is opaque and cut to the rounded shape (the corners' edges are then not
// smoothed). The choice is made at construction, since it fixes the X visual: a window made
// for one case cannot serve the other. Dragging its background moves it. Every close
// reports to `onClose` and only hides it. Its theme is the setup's dark one (onboardingTheme).
// Screen readers and the desktop's window lists know it as "Orvane Setup".
class OnboardingWindow final : public QWidget, public OrvaneAccessibleDescription {
public:
    static constexpr QSize fixedWindowSize{800, 520};
    static constexpr double cornerRadius = 22;

    OnboardingWindow(bool translucent, std::function<void()> onClose);
    ~OnboardingWindow() override;

    bool isTranslucent() const { return translucent_; }

    // Replaces the content; the previous content is deleted.
    void setContent(std::unique_ptr<QWidget> content);
    QWidget* content() const { return content_; }
    // Hands the content over, leaving the window empty.
    std::unique_ptr<QWidget> takeContent();

    QAccessible::Role accessibleRole() const override { return QAccessible::Window; }
    QString accessibleName() const override { return windowTitle(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateShape();

    std::function<void()> onClose_;
    QWidget* content_ = nullptr;
    bool translucent_ = false;
};
