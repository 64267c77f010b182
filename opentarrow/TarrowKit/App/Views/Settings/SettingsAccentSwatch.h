#pragma once

#include "TarrowKit/App/TarrowAccentPreset.h"
#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"

// One accent preset as a round swatch: its colour (the desktop's accent for the system
// preset), and a ring in the label colour while it is the stored preset. Focus shows as an
// accent outline. Main thread only.
class SettingsAccentSwatch final : public TarrowEnvironmentButton {
public:
    explicit SettingsAccentSwatch(TarrowAccentPreset preset, QWidget* parent = nullptr);

    TarrowAccentPreset preset() const { return preset_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QColor fillColor() const;
    // Clear unless selected.
    QColor ringColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TarrowAccentPreset preset_;
    bool selected_ = false;
};
