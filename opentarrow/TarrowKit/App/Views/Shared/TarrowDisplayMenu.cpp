#include "TarrowKit/App/Views/Shared/TarrowDisplayMenu.h"

#include "TarrowKit/App/AppState.h"
#include "TarrowSurface/TarrowScreens.h"

#include <QSignalBlocker>

#include <algorithm>

TarrowDisplayMenu::TarrowDisplayMenu(AppState& appState, TarrowScreens* screens,
                                     const TarrowDisplayIdentities* identities, Listing listing, QWidget* parent)
    : TarrowComboBox(parent), appState_(appState), screens_(screens), identities_(identities),
      listing_(std::move(listing)), displays_(connectedDisplays())
{
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(this, &QComboBox::activated, this, [this](int index) {
        const std::string tag = itemData(index).toString().toStdString();
        for (const TarrowDisplayMenuEntry& entry : listing_(appState_.displayPreference(), displays_)) {
            if (entry.tag == tag) {
                appState_.replaceDisplayPreference(entry.preference);
                return;
            }
        }
    });
    subscriptions_.push_back(appState_.displayPreferencePublisher().sink(
        [this](const TarrowDisplayPreference& preference) { rebuild(preference); }));
    if (screens_ != nullptr) {
        subscriptions_.push_back(screens_->observeParameterChanges([this] {
            displays_ = connectedDisplays();
            rebuild(appState_.displayPreference());
        }));
    }
}

TarrowDisplayMenu::~TarrowDisplayMenu() = default;

std::vector<TarrowScreenLocator::DisplayInfo> TarrowDisplayMenu::connectedDisplays() const
{
    if (screens_ == nullptr || identities_ == nullptr) {
        return {};
    }
    return TarrowScreenLocator::connectedDisplays(*screens_, *identities_);
}

void TarrowDisplayMenu::rebuild(const TarrowDisplayPreference& preference)
{
    // Filling the menu is no choice of the person's.
    const QSignalBlocker blocker(this);
    std::vector<TarrowDisplayMenuEntry> entries = listing_(preference, displays_);
    // An open list keeps its items while they stay the same.
    if (entries != entries_) {
        entries_ = std::move(entries);
        clear();
        for (const TarrowDisplayMenuEntry& entry : entries_) {
            if (entry.startsGroup) {
                insertSeparator(count());
            }
            addItem(QString::fromStdString(entry.title), QString::fromStdString(entry.tag));
        }
    }
    const auto chosen = std::ranges::find_if(
        entries_, [&](const TarrowDisplayMenuEntry& entry) { return entry.preference == preference; });
    setCurrentIndex(chosen == entries_.end() ? -1 : findData(QString::fromStdString(chosen->tag)));
    if (onChange_) {
        onChange_(preference);
    }
}
