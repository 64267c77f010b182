#pragma once

#include "TarrowKit/App/TarrowAccentPreset.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;
class TarrowFrameClock;

// A row of round swatches, one per accent preset, that chooses the panel's accent. It is
// bound to a preset it does not own: a click writes that preset (also the one already chosen)
// and the row then shows what `read` gives. Each swatch is painted: a wash while the pointer is
// over it, the colour dot and a ring for the selection, keyboard focus or hover; it grows to
// 1.07 under the pointer and shrinks to 0.94 while pressed. The hover and selection move with
// 0.14-s ease-outs and the press with a 0.1-s one on `frameClock`, all at once under reduced
// motion or without a clock. Screen readers hear the preset's name and "Selected".
class SettingsAccentPicker : public QWidget {
public:
    static constexpr int swatchSpacing = 7;
    static constexpr int swatchSize = 27;
    static constexpr double dotDiameter = 18;

    SettingsAccentPicker(std::function<TarrowAccentPreset()> read, std::function<void(TarrowAccentPreset)> write,
                         TarrowFrameClock* frameClock = nullptr, QWidget* parent = nullptr);
    ~SettingsAccentPicker() override;

    // The ring's colour: the selection's, else keyboard focus's (the accent), else hover's, else clear.
    static QColor ringColor(bool selected, bool focused, bool hovering, const QColor& primary, const QColor& accent);

    // Shows the bound preset again.
    void refresh();

    QAbstractButton* swatch(TarrowAccentPreset preset) const;

private:
    class Swatch;

    std::function<TarrowAccentPreset()> read_;
    std::function<void(TarrowAccentPreset)> write_;
    std::vector<Swatch*> swatches_;
    bool shown_ = false;
};
