#pragma once

#include "DesignSystem/OrvaneAccessibleView.h"

#include <QImage>
#include <QPixmap>
#include <QSvgRenderer>
#include <QWidget>

// The product mark as the welcome step shows it: the image "OrvaneOnboardingMark" fitted into
// a square of `size` points, with a soft brand-coloured glow below it. The glow reaches past
// the square, so the view that holds the mark draws it behind (`paintGlow`); it is rendered
// once per size and pixel ratio. Screen readers hear "Orvane" and nothing of the image.
class OrvaneHeroMark final : public QWidget, public OrvaneAccessibleDescription {
public:
    static constexpr double glowRadius = 24;
    static constexpr double glowDrop = 10;
    static constexpr double glowOpacity = 0.3;

    explicit OrvaneHeroMark(double size, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // Draws the glow under the mark, in the coordinates of the mark's parent.
    void paintGlow(QPainter& painter);
    // Where the glow lies in the parent's coordinates.
    QRectF glowRect() const;

    QAccessible::Role accessibleRole() const override { return QAccessible::Graphic; }
    QString accessibleName() const override { return QStringLiteral("Orvane"); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void renderGlow(double devicePixelRatio);

    double size_;
    QSvgRenderer renderer_;
    QImage glow_;
    QPixmap mark_;
};
