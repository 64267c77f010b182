#pragma once

#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QSlider;

// A titled slider: the title over its one-line explanation with the value at the right, the
// slider under them, and the two ends' captions under the slider. It moves in whole steps from
// the lower bound and is bound to a value it does not own: showing the value writes nothing,
// each move of the person's writes once. The page formats every text; the explanation, value and
// captions are secondary text of the window's theme. Screen readers hear the slider by the title,
// with the value as the row shows it (they meet it as a spin button, the one control they read by
// its text).
class SettingsSliderRow : public QWidget {
public:
    struct Range {
        double lower = 0;
        double upper = 1;
        double step = 1;
    };

    SettingsSliderRow(std::string title, std::string detail, std::string minimumText, std::string maximumText,
                      Range range, std::function<double()> read, std::function<void(double)> write,
                      std::function<std::string(double)> valueText, QWidget* parent = nullptr);

    // The step nearest to `value`, kept within the range; and the value of a step.
    static int stepIndex(double value, const Range& range);
    static double stepValue(int index, const Range& range);

    // Shows the bound value again, without writing it.
    void refresh();

    const Range& range() const { return range_; }
    // The value the slider stands at.
    double value() const;

    QSlider* slider() const { return slider_; }
    QLabel* valueLabel() const { return value_; }
    QLabel* minimumLabel() const { return minimum_; }
    QLabel* maximumLabel() const { return maximum_; }

private:
    Range range_;
    std::function<double()> read_;
    std::function<void(double)> write_;
    std::function<std::string(double)> valueText_;
    QLabel* title_;
    QLabel* detail_;
    QLabel* value_;
    QSlider* slider_;
    QLabel* minimum_;
    QLabel* maximum_;
};
