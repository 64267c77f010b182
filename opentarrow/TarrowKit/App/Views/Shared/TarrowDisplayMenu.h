#pragma once

#include "Support/Subscription.h"
#include "TarrowKit/App/Views/Controls/TarrowComboBox.h"
#include "TarrowKit/App/Views/Shared/TarrowDisplayMenuEntry.h"
#include "TarrowKit/System/TarrowScreenLocator.h"

#include <functional>
#include <vector>

class AppState;
class TarrowDisplayIdentities;
class TarrowScreens;

// The menu that chooses the display showing the panel. Its page gives the list: the entries for
// the stored preference and the connected displays, each with its title and tag. The entry
// standing for the stored preference is the one chosen; choosing an entry (also the chosen one
// again) stores its preference, looked up by tag among the entries as they are at that moment.
// Screens coming and going change the entries, never the stored choice. Main thread only; the
// state, screens and identities outlive the menu.
class TarrowDisplayMenu final : public TarrowComboBox {
public:
    using Listing = std::function<std::vector<TarrowDisplayMenuEntry>(
        const TarrowDisplayPreference& current, const std::vector<TarrowScreenLocator::DisplayInfo>& displays)>;

    // Without screens only the entries for no connected display are listed.
    TarrowDisplayMenu(AppState& appState, TarrowScreens* screens, const TarrowDisplayIdentities* identities,
                      Listing listing, QWidget* parent = nullptr);
    ~TarrowDisplayMenu() override;

    const std::vector<TarrowScreenLocator::DisplayInfo>& displays() const { return displays_; }
    const std::vector<TarrowDisplayMenuEntry>& entries() const { return entries_; }
    // Runs after the entries and the choice were shown again for the preference it is given.
    void setOnChange(std::function<void(const TarrowDisplayPreference&)> onChange) { onChange_ = std::move(onChange); }

private:
    std::vector<TarrowScreenLocator::DisplayInfo> connectedDisplays() const;
    void rebuild(const TarrowDisplayPreference& preference);

    AppState& appState_;
    TarrowScreens* screens_;
    const TarrowDisplayIdentities* identities_;
    Listing listing_;
    std::vector<TarrowScreenLocator::DisplayInfo> displays_;
    std::vector<TarrowDisplayMenuEntry> entries_;
    std::function<void(const TarrowDisplayPreference&)> onChange_;
    std::vector<Subscription> subscriptions_;
};
