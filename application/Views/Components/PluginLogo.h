#pragma once

#include "Plugins/Core/OrvanePluginDescriptor.h"
#include "DesignSystem/OrvaneAccessibleView.h"

#include <QColor>
#include <QWidget>

class QPainter;

// A plug-in's one-colour mark, fitted with its proportions kept in a centred square of `size`
// points and drawn entirely in the colour it is given (none: its palette's window text, so it
// follows its text role). Decoration only: no focus, no clicks, nothing for screen readers (the
// control around it carries the label).
class PluginLogo : public QWidget, public OrvaneAccessibleDescription {
public:
    PluginLogo(OrvanePluginDescriptor descriptor, double size, QColor color, QWidget* parent = nullptr);

    // Draws the mark named by `descriptor.assetName` into `square`.
    static void paint(QPainter& painter, const OrvanePluginDescriptor& descriptor, const QRectF& square,
                      const QColor& color);

    void setColor(const QColor& color);
    const QColor& color() const { return color_; }

    QSize sizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::Graphic; }
    QString accessibleName() const override { return {}; }
    bool isAccessibilityHidden() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OrvanePluginDescriptor descriptor_;
    double size_;
    QColor color_;
};
