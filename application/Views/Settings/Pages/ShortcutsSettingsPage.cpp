/*
 * Places the shortcut recorder and the double-copy slider in two sections. The slider row reads
 * and writes the stored interval through two lambdas, in seconds, and a change of that preference
 * schedules renderer_ to refresh the row.
 */
#include "Views/Settings/Pages/ShortcutsSettingsPage.h"

#include "Services/AppPreferencesStore.h"
#include "Views/Settings/Components/SettingsSection.h"
#include "TarrowKit/App/Views/Controls/SettingsSliderRow.h"
#include "Views/Settings/Pages/SettingsHotkeyRecorder.h"

#include <cmath>

// The slider's lambdas hold a reference to preferences, so the store must live as long as the row
// can call them.
ShortcutsSettingsPage::ShortcutsSettingsPage(AppState& appState, AppPreferencesStore& preferences, QWidget* parent,
                                             TarrowKeyDownMonitoring& monitoring)
    : SettingsPage(parent), recorder_(new SettingsHotkeyRecorder(appState, nullptr, monitoring)),
      interval_(new SettingsSliderRow(
          "Recognition window", "Two matching copy events within this interval trigger the default action.", "200",
          "1000", {.lower = 0.2, .upper = 1.0, .step = 0.05},
          [&preferences] { return preferences.doubleCopyInterval(); },
          [&preferences](double seconds) { preferences.doubleCopyInterval.set(seconds); }, intervalText)),
      renderer_(this, [this] { interval_->refresh(); })
{
    auto* shortcut = new SettingsSection(std::string("Global shortcut"));
    shortcut->addRow(recorder_);
    addSection(shortcut);

    auto* doubleCopy = new SettingsSection(std::string("Double-copy"));
    doubleCopy->addRow(interval_);
    addSection(doubleCopy);

    // A change made elsewhere shows on the next turn, once the store holds it.
    intervalSubscription_ = preferences.doubleCopyInterval.observe([this](const double&) { renderer_.schedule(); });
}

std::string ShortcutsSettingsPage::intervalText(double seconds)
{
    // Rounding, unlike truncation, keeps a product just below a whole number right: 349.9999 reads
    // as 350 ms, not 349 ms.
    return std::to_string(std::llround(seconds * 1000)) + " ms";
}
