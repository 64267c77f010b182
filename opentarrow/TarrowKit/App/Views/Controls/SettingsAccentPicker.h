#pragma once

#include "TarrowKit/App/TarrowAccentPreset.h"

#include <QWidget>

#include <functional>
#include <vector>

class SettingsAccentSwatch;
class TarrowFrameClock;

// A row of round swatches, one per accent preset, that chooses the panel's accent in the
// settings window. It is bound to a preset it does not own: a click writes that preset (also
// the one already chosen) and the row then shows what `read` gives. The swatches ease on
// `frameClock`, or change at once without one. Screen readers hear the row as "Accent color".
class SettingsAccentPicker : public QWidget {
public:
    static constexpr int swatchSpacing = 7;

    SettingsAccentPicker(std::function<TarrowAccentPreset()> read, std::function<void(TarrowAccentPreset)> write,
                         TarrowFrameClock* frameClock = nullptr, QWidget* parent = nullptr);

    // Shows the bound preset again.
    void refresh();

    SettingsAccentSwatch* swatch(TarrowAccentPreset preset) const;

private:
    std::function<TarrowAccentPreset()> read_;
    std::function<void(TarrowAccentPreset)> write_;
    std::vector<SettingsAccentSwatch*> swatches_;
    bool shown_ = false;
};
