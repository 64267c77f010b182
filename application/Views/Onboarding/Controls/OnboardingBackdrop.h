#pragma once

#include "Support/Subscription.h"
#include "DesignSystem/OrvaneAccessibleView.h"
#include "TarrowAnimation/TarrowAnimatedValue.h"

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

class TarrowFrameClock;

// What the setup window shows behind its steps, in its rounded shape: a fill of the panel
// colour (nearly opaque while a compositing manager runs, opaque without one; there is no
// desktop blur to show through), the canvas tint, a soft brand-coloured glow that drifts
// slowly between two places right of and above the centre, a faint glow in the lower-left
// corner and a shade from top to bottom. Under reduced motion (followed while the window is
// open) the glow stands still at its first place. The glow is drawn once and only moved; the
// layers below and above it are drawn once per size. It takes no presses (they reach the
// window, which moves), and screen readers skip it. While hidden nothing moves.
class OnboardingBackdrop final : public QWidget, public OrvaneAccessibleDescription {
public:
    static constexpr QPointF restingOffset{80, -255};
    static constexpr QPointF shiftedOffset{210, -170};
    static constexpr QSizeF glowSize{640, 480};
    static constexpr double glowBlur = 18;
    static constexpr double cornerRadius = 22;

    explicit OnboardingBackdrop(TarrowFrameClock& frameClock, QWidget* parent = nullptr);
    ~OnboardingBackdrop() override;

    // The glow's offset from the window's centre now, and where it is heading.
    QPointF glowOffset() const { return offset_.presentedValue(); }
    QPointF glowTarget() const { return offset_.targetValue(); }
    bool isDrifting() const { return drifting_; }
    // Where the glow picture lies now, in this widget's coordinates (larger than the ellipse by
    // the blur's reach).
    QRectF glowRect() const;

    QAccessible::Role accessibleRole() const override { return QAccessible::Graphic; }
    QString accessibleName() const override { return {}; }
    bool isAccessibilityHidden() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void startDrift();
    void stopDrift();
    void driftTowards(bool shifted);
    void offsetChanged();
    QRect deviceAlignedGlowRect() const;
    void renderLayers();

    TarrowAnimatedValue<QPointF> offset_;
    bool drifting_ = false;
    bool shifted_ = false;
    QRect paintedGlowRect_;
    QImage glow_;
    QPixmap below_;
    QPixmap above_;
    bool composited_ = false;
    Subscription reduceMotionSubscription_;
};
