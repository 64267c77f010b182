#pragma once

#include "TarrowAnimation/TarrowAnimatedValue.h"
#include "DesignSystem/OrvaneAccessibleView.h"

#include <QColor>
#include <QWidget>

#include <vector>

class TarrowFrameClock;

// How far the person is through the setup steps: "N / M" in small monospaced digits, then one
// short capsule per step, the current one long and in the accent colour, those done in a
// fainter accent, those to come faint. A change of step slides between the two looks.
// Screen readers meet the whole row as one text, "Setup step N of M", while it shows, and
// nothing while it is hidden. It has no range or value: a reader would speak those as a
// percentage.
class OnboardingProgress final : public QWidget, public OrvaneAccessibleDescription {
public:
    struct Segment {
        double width;
        QColor fill;
        bool operator==(const Segment&) const = default;
    };

    static constexpr double segmentHeight = 3;
    static constexpr double segmentSpacing = 5;
    static constexpr double counterSpacing = 10;

    OnboardingProgress(int current, int total, TarrowFrameClock& frameClock, QWidget* parent = nullptr);

    void setCurrent(int current);
    int current() const { return current_; }
    int total() const { return total_; }
    QString counterText() const;

    // The segments for a current step `position` (between two steps while it moves); a
    // position at or past the end leaves every segment done.
    static std::vector<Segment> segments(double position, int total);

    QSize sizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleName() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int current_;
    int total_;
    TarrowAnimatedValue<double> position_;
};
