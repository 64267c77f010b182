#pragma once

#include "TarrowAnimation/TarrowAnimatedValue.h"

#include <QAbstractButton>

class TarrowFrameClock;

// The setup window's round close control: a small bold cross in a 30-point circle that
// brightens under the pointer, with the tooltip and spoken name "Close setup". What closing
// means is the owner's business (`clicked`).
class OnboardingCloseButton final : public QAbstractButton {
public:
    static constexpr int diameter = 30;

    explicit OnboardingCloseButton(TarrowFrameClock& frameClock, QWidget* parent = nullptr);

    bool isHovered() const { return hover_.targetValue() > 0.5; }
    QSize sizeHint() const override { return {diameter, diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    TarrowAnimatedValue<double> hover_;
};
