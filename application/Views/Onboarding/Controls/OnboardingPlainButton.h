#pragma once

#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"

#include <QMargins>

class TarrowFrameClock;

// The setup's quiet text link ("Set up later"): its title in the caption font and the tertiary
// tone, with no background of its own, hovered or pressed. With keyboard focus it shows the
// setup's focus ring around the title, which keeps `padding` of room on every side for it.
class OnboardingPlainButton final : public TarrowEnvironmentButton {
public:
    static constexpr QMargins padding{8, 3, 8, 3};

    OnboardingPlainButton(QString title, TarrowFrameClock& frameClock, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
