#pragma once

#include "Support/Subscription.h"
#include "TarrowKit/App/TarrowBuiltInSettingsConfiguration.h"
#include "TarrowKit/App/Views/TarrowEnvironmentView.h"

#include <QPointer>

#include <vector>

class AppState;
class QLabel;
class QSlider;
class SettingsAccentSwatch;
class TarrowSegmentedPicker;

// The built-in editor of the panel's appearance: theme, surface, layout, accent and backdrop
// strength blocks in one column, each unless its item is hidden, the strength only while the
// surface is not solid. Each control writes one field, on a person's action only, through
// AppState::replaceAppearancePreferences; the column follows the stored preferences a turn
// after they change. Main thread only; the state outlives the section.
class TarrowAppearanceSettingsSection final : public TarrowEnvironmentView {
public:
    TarrowAppearanceSettingsSection(AppState& appState, TarrowBuiltInSettingsConfiguration configuration,
                                    QWidget* parent = nullptr);
    ~TarrowAppearanceSettingsSection() override;

    // The controls of a block the configuration hides are not built: null.
    TarrowSegmentedPicker* themePicker() const { return themePicker_; }
    TarrowSegmentedPicker* surfacePicker() const { return surfacePicker_; }
    TarrowSegmentedPicker* layoutPicker() const { return layoutPicker_; }
    QLabel* surfaceCaption() const { return surfaceCaption_; }
    QLabel* layoutCaption() const { return layoutCaption_; }
    QLabel* strengthTitle() const { return strengthTitle_; }
    QSlider* strengthSlider() const { return strengthSlider_; }
    QWidget* swatchGrid() const { return swatchGrid_; }
    const std::vector<SettingsAccentSwatch*>& swatches() const { return swatches_; }
    // The blocks shown now, in column order.
    std::vector<QWidget*> visibleBlocks() const;

    // Shows the stored preferences now (otherwise a turn after they change).
    void render();

private:
    void scheduleRender();
    void applyStyle();
    void writeStrength(int sliderValue);

    AppState& appState_;
    TarrowBuiltInSettingsConfiguration configuration_;
    QWidget* themeBlock_ = nullptr;
    QWidget* surfaceBlock_ = nullptr;
    QWidget* layoutBlock_ = nullptr;
    QWidget* accentBlock_ = nullptr;
    QWidget* strengthBlock_ = nullptr;
    TarrowSegmentedPicker* themePicker_ = nullptr;
    TarrowSegmentedPicker* surfacePicker_ = nullptr;
    TarrowSegmentedPicker* layoutPicker_ = nullptr;
    QLabel* surfaceCaption_ = nullptr;
    QLabel* layoutCaption_ = nullptr;
    QLabel* strengthTitle_ = nullptr;
    QSlider* strengthSlider_ = nullptr;
    QWidget* swatchGrid_ = nullptr;
    std::vector<SettingsAccentSwatch*> swatches_;
    std::vector<QLabel*> titles_;
    std::vector<QLabel*> captions_;
    std::vector<Subscription> subscriptions_;
    bool renderPending_ = false;
};
