#pragma once

#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"

#include <functional>

class TarrowFrameClock;

// The update shelf's "Remind me later" button: a small cross on a 24-point circle that fills
// with the theme's subtle fill under the pointer. Only the circle takes clicks.
class UpdateDismissButton final : public TarrowEnvironmentButton {
public:
    static constexpr double side = 24;

    UpdateDismissButton(std::function<void()> action, TarrowFrameClock& frameClock, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {static_cast<int>(side), static_cast<int>(side)}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool hitButton(const QPoint& position) const override;
    void paintEvent(QPaintEvent* event) override;

private:
};
