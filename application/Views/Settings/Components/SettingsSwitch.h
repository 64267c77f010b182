#pragma once

#include <QAbstractButton>

#include <functional>

// An on/off switch: a 32 × 18 track with a round knob, the track in the accent colour while on.
// Screen readers get a check box. It is bound to a value it does not own: a click asks `write`
// for the other value and then shows what `read` gives, so a write that is refused springs
// back. Keyboard focus comes from Tab only; Space toggles it.
class SettingsSwitch : public QAbstractButton {
public:
    static constexpr int trackWidth = 32;
    static constexpr int trackHeight = 18;

    SettingsSwitch(std::function<bool()> read, std::function<void(bool)> write, QWidget* parent = nullptr);

    // Shows the bound value again.
    void refresh();

    QSize sizeHint() const override;

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    QRectF trackRect() const;

    std::function<bool()> read_;
    std::function<void(bool)> write_;
};
