#pragma once

#include "TarrowAnimation/TarrowAnimatedValue.h"

#include <QAbstractButton>

#include <optional>
#include <string>

class TarrowFrameClock;

// The quiet text button beside the setup's primary button ("Back", "Finish without trying"):
// an optional symbol before the title, secondary text that turns primary under the pointer
// over a faint rounded fill. No disabled look and no shortcut of its own.
class OnboardingSecondaryButton final : public QAbstractButton {
public:
    OnboardingSecondaryButton(QString title, std::optional<std::string> systemImage, TarrowFrameClock& frameClock,
                              QWidget* parent = nullptr);

    const std::optional<std::string>& systemImage() const { return systemImage_; }
    bool isHovered() const { return hover_.targetValue() > 0.5; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::optional<std::string> systemImage_;
    TarrowAnimatedValue<double> hover_;
};
