#pragma once

#include "TarrowKit/App/Views/TarrowEnvironmentView.h"
#include "TarrowKit/System/TarrowScreenLocator.h"

#include <vector>

class AppState;
class Clock;
class QComboBox;
class QLabel;
class TarrowDisplayIdentities;
class TarrowDisplayMenu;
class TarrowScreens;

// The settings row that chooses the panel's display: a small menu of the built-in display, the
// primary display and each connected display by name (and a saved display that is not
// connected), with a caption saying what the choice does. Every choice is stored, also the
// current one again. Screens coming and going change the options and the caption, never the
// stored choice. Main thread only; the state, screens and identities outlive the row.
class DisplaySettingsSection final : public TarrowEnvironmentView {
public:
    // With a clock the open list keeps the panel expanded (TarrowKeepsExpanded); it outlives the row.
    DisplaySettingsSection(AppState& appState, TarrowScreens& screens, const TarrowDisplayIdentities& identities,
                           Clock* clock = nullptr, QWidget* parent = nullptr);
    ~DisplaySettingsSection() override;

    QComboBox* picker() const;
    QLabel* captionLabel() const { return caption_; }
    const std::vector<TarrowScreenLocator::DisplayInfo>& displays() const;

private:
    void applyStyle();

    TarrowDisplayMenu* picker_;
    QLabel* caption_;
};
