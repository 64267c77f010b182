#pragma once

#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"

#include <optional>
#include <string>

class TarrowFrameClock;

// The filled accent button that moves the setup forward: at least 142 × 42, dark text, an
// optional symbol after the title, lighter under the pointer, a little smaller while pressed,
// faint and inert while disabled. With keyboard focus it draws its own ring 3 points outside
// its shape, so it keeps that much room on every side. The page that holds it makes it answer
// Return.
class OnboardingPrimaryButton final : public TarrowEnvironmentButton {
public:
    static constexpr int ringRoom = 4;

    OnboardingPrimaryButton(QString title, std::optional<std::string> systemImage, TarrowFrameClock& frameClock,
                            QWidget* parent = nullptr);

    // A new title and symbol, as the flow's forward button changes with the step.
    void setLabel(QString title, std::optional<std::string> systemImage);
    const std::optional<std::string>& systemImage() const { return systemImage_; }

    QRectF shape() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    std::optional<std::string> systemImage_;
};
