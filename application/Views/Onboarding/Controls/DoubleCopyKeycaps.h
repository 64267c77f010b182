#pragma once

#include "Support/CancellationToken.h"
#include "Support/Clock.h"
#include "TarrowAnimation/TarrowAnimatedValue.h"
#include "DesignSystem/OrvaneAccessibleView.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

class TarrowFrameClock;

// A small moving picture of the double copy: two keys, "Ctrl" and "C", pressed together twice
// in quick succession, and a counter under them that counts the presses ("× 1", then "× 2"
// in the accent, a little larger, each new digit rolling up into place) before it rests at
// "× 2" again. The loop starts 0.8 s after
// the picture is shown and ends when it is hidden; under reduced motion (as it is when
// shown) the keys stay up. Screen readers hear "Press Ctrl C twice".
class DoubleCopyKeycaps final : public QWidget, public OrvaneAccessibleDescription {
public:
    struct Metrics {
        double keyWidth = 48;
        double keyHeight = 44;
        double symbolSize = 19;
        double counterSize = 15;
        double travel = 3;
    };

    static constexpr double firstPressDelay = 0.8;
    static constexpr double pressDownTime = 0.11;
    static constexpr double afterReleaseTime = 0.14;
    static constexpr double betweenPressesTime = 0.12;
    static constexpr double heldResultTime = 2.4;
    static constexpr double restTime = 0.7;

    DoubleCopyKeycaps(Clock& clock, TarrowFrameClock& frameClock, Metrics metrics, QWidget* parent = nullptr);
    ~DoubleCopyKeycaps() override;

    const Metrics& metrics() const { return metrics_; }
    bool isPressed() const { return isPressed_; }
    int pressCount() const { return pressCount_; }
    bool isLooping() const { return loop_.has_value(); }
    QString counterText() const;
    // How far the counter's last change has rolled in, 0 to 1: the digit that was there leaves
    // upwards, fading, as the new one comes up from below (it counts up, whichever the digits).
    double counterChangeProgress() const { return counterChange_.presentedValue(); }
    const QString& previousCounterText() const { return previousCounterText_; }
    double cornerRadius() const { return metrics_.keyHeight * 0.25; }

    QSize sizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::Graphic; }
    QString accessibleName() const override { return QStringLiteral("Press Ctrl C twice"); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static QCoro::Task<> runPressLoop(QPointer<DoubleCopyKeycaps> view, CancellationToken token);
    // Waits on the clock; false when the loop is to end (cancelled, or the view is gone).
    static QCoro::Task<bool> wait(QPointer<DoubleCopyKeycaps> view, double seconds, CancellationToken token);
    void startLoop();
    void stopLoop();
    void setPressed(bool pressed);
    void setPressCount(int count, std::optional<TarrowAnimation> animation);
    void renderKeyPictures();
    double keysLeft() const;
    QRectF counterRect() const;
    // The keys' faces' drop from their rest, on whole device pixels.
    double faceDrop() const;
    QFont keyFont() const;
    QFont counterFont() const;

    Clock& clock_;
    Metrics metrics_;
    bool isPressed_ = false;
    int pressCount_ = 0;
    TarrowAnimatedValue<double> press_;
    TarrowAnimatedValue<double> emphasis_;
    TarrowAnimatedValue<double> counterScale_;
    TarrowAnimatedValue<double> counterChange_;
    QString previousCounterText_;
    // Drawn once per device pixel ratio: each key's shadow and base, and its face with its symbol.
    QImage keyBase_;
    QImage ctrlFace_;
    QImage cFace_;
    double paintedFaceDrop_ = 0;
    std::optional<CancellationToken> loop_;
};
