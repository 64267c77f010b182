#pragma once

#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"

#include <functional>

// An on/off switch: a 32 × 18 track with a round knob, the track in its window theme's accent
// while on. Disabled, it keeps its shape visible against the page, outlined, with a dimmed knob and
// track. Screen readers get a check box. It is bound to a value it does not own: a click asks
// `write` for the other value and then shows what `read` gives, so a write that is refused
// springs back. Keyboard focus comes from Tab only; Space toggles it.
class SettingsSwitch : public TarrowEnvironmentButton {
public:
    static constexpr int trackWidth = 32;
    static constexpr int trackHeight = 18;

    SettingsSwitch(std::function<bool()> read, std::function<void(bool)> write, QWidget* parent = nullptr);

    // Shows the bound value again.
    void refresh();

    // The colours the switch paints with now.
    QColor trackColor() const;
    QColor knobColor() const;
    // Clear while enabled.
    QColor trackOutlineColor() const;
    QRectF trackRect() const;

    QSize sizeHint() const override;

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    std::function<bool()> read_;
    std::function<void(bool)> write_;
};
