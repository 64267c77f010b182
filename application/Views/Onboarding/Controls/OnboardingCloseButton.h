#pragma once

#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"

class TarrowFrameClock;

// The setup window's round close control: a small bold cross in a 30-point circle that
// brightens under the pointer, with the tooltip and spoken name "Close setup". What closing
// means is the owner's business (`clicked`).
class OnboardingCloseButton final : public TarrowEnvironmentButton {
public:
    static constexpr int diameter = 30;

    explicit OnboardingCloseButton(TarrowFrameClock& frameClock, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {diameter, diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
};
