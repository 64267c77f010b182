#pragma once

#include "TarrowAnimation/TarrowAnimatedValue.h"

#include <QPixmap>
#include <QWidget>

#include <string>

class TarrowFrameClock;

// A symbol that pulses while it shows: its opacity falls and rises again, over and over, on the
// frame clock; hidden, it rests at full opacity and nothing moves.
class OnboardingRecordingSymbol final : public QWidget {
public:
    static constexpr double dimmedOpacity = 0.35;
    // Each fall, and each rise.
    static constexpr double halfPulseSeconds = 0.5;

    OnboardingRecordingSymbol(std::string symbol, double pointSize, QColor color, QFont::Weight weight,
                              TarrowFrameClock& frameClock, QWidget* parent = nullptr);

    double presentedOpacity() const { return opacity_.presentedValue(); }
    bool isPulsing() const { return pulsing_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fadeTowards(bool dimmed);

    std::string symbol_;
    double pointSize_;
    QColor color_;
    QFont::Weight weight_;
    QPixmap picture_;
    TarrowAnimatedValue<double> opacity_;
    bool pulsing_ = false;
    bool dimmed_ = false;
};
