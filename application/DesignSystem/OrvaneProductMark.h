#pragma once

#include "DesignSystem/OrvaneAccessibleView.h"

#include <QSvgRenderer>
#include <QWidget>

// The product mark, the image "OrvaneOnboardingMark" of the application's resources, scaled to
// fit a square of the given size in points. A plain image: no shadow and nothing for screen
// readers.
class OrvaneProductMark final : public QWidget, public OrvaneAccessibleDescription {
public:
    static constexpr const char* resourcePath = ":/orvane/OrvaneOnboardingMark.svg";

    explicit OrvaneProductMark(double size, QWidget* parent = nullptr);

    QSize sizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::Graphic; }
    QString accessibleName() const override { return {}; }
    bool isAccessibilityHidden() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
    QSvgRenderer renderer_;
};
