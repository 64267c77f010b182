#pragma once

#include "TarrowAnimation/TarrowAnimatedValue.h"

#include <QAbstractButton>

class TarrowFrameClock;

// The carousel's previous or next button: a small chevron in a 24 × 20 rounded box that
// lightens under the pointer. A real button: it takes keyboard focus with Tab and answers Space.
class AIProviderCarouselArrow final : public QAbstractButton {
public:
    enum class Direction { previous, next };

    AIProviderCarouselArrow(Direction direction, TarrowFrameClock& frameClock, QWidget* parent = nullptr);

    Direction direction() const { return direction_; }
    double hoverAmount() const { return hover_.presentedValue(); }

    QSize sizeHint() const override { return {24, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);

    Direction direction_;
    bool pointerInside_ = false;
    TarrowAnimatedValue<double> hover_;
};
