#pragma once

#include "DesignSystem/Loading/OrvaneLoadingPalette.h"
#include "DesignSystem/Loading/OrvaneLoadingStyle.h"
#include "Support/Date.h"
#include "Support/Subscription.h"

#include <QWidget>

#include <functional>

class TarrowFrameClock;

// The animated 20 × 20 loading glyph. Each frame draws the style at the wall-clock time in seconds
// since 1 January 2001, so every indicator on screen runs in step and one shown again continues
// where the clock is. It asks the frame clock for frames (at most 60 a second) only while it is
// shown and motion is not reduced; with reduced motion it shows the still frame of time 0.125.
// Assistive technologies read only its label. Main thread only.
class OrvaneLoadingIndicator : public QWidget {
public:
    static constexpr double stillFrameTime = 0.125;

    OrvaneLoadingIndicator(OrvaneLoadingStyle style, const QColor& accent, const QString& accessibilityLabel,
                           TarrowFrameClock& frameClock, std::function<Date()> now, QWidget* parent = nullptr);

    OrvaneLoadingStyle style() const { return style_; }
    const OrvaneLoadingPalette& palette() const { return palette_; }
    void setAccent(const QColor& accent);

    // The time of the frame it draws now.
    double frameTime() const;
    bool isAnimating() const { return animating_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateFrames();

    OrvaneLoadingStyle style_;
    QColor accent_;
    OrvaneLoadingPalette palette_;
    TarrowFrameClock& frameClock_;
    std::function<Date()> now_;
    bool reduceMotion_ = false;
    bool animating_ = false;
    Subscription frames_;
    Subscription motion_;
};
