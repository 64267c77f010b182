#pragma once

#include "TarrowAnimation/TarrowAnimatedValue.h"
#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"

#include <QColor>
#include <QString>

#include <functional>

class TarrowFrameClock;

// The update shelf's filled capsule button, in the theme's accent: its title in white or black,
// whichever reads on the accent; darker and a little smaller while pressed.
class UpdatePrimaryButton final : public TarrowEnvironmentButton {
public:
    UpdatePrimaryButton(const QString& title, std::function<void()> action, TarrowFrameClock& frameClock,
                        QWidget* parent = nullptr);

    // White on a dark accent, black on a light one.
    static QColor titleColor(const QColor& accent);
    // 0 at rest, 1 pressed, in between while the look changes.
    double pressAmount() const { return press_.presentedValue(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TarrowAnimatedValue<double> press_;
};
