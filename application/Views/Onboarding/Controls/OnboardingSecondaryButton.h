#pragma once

#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"

#include <optional>
#include <string>

class TarrowFrameClock;

// The quiet text button beside the setup's primary button ("Back", "Finish without trying"):
// an optional symbol before the title, secondary text that turns primary under the pointer
// over a faint rounded fill. No disabled look and no shortcut of its own; keyboard focus shows
// as the setup's focus ring.
class OnboardingSecondaryButton final : public TarrowEnvironmentButton {
public:
    OnboardingSecondaryButton(QString title, std::optional<std::string> systemImage, TarrowFrameClock& frameClock,
                              QWidget* parent = nullptr);

    const std::optional<std::string>& systemImage() const { return systemImage_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<std::string> systemImage_;
};
