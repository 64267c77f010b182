#pragma once

#include "Support/Subscription.h"
#include "TarrowKit/App/TarrowBuiltInSettingsConfiguration.h"
#include "TarrowKit/App/TarrowSettingsSection.h"
#include "TarrowKit/App/Views/TarrowEnvironmentView.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

class AppState;
class Clock;
class QScrollArea;
class SettingsDisclosureSection;
class TarrowDisplayIdentities;
class TarrowFrameClock;
class TarrowScreens;

// The shell's built-in settings surface: one collapsible group per resolved group, in a column
// that scrolls (wheel and focus; no scroll bars) once it is taller than 36 % of the panel
// screen's visible height (at most 440, 340 without a screen). The open groups start as the
// configuration's initial set and change only through the headers; groups that share an id open
// and close together. Main thread only; the state, screens, identities and clocks outlive it.
class SettingsView final : public TarrowEnvironmentView {
public:
    struct Inputs {
        std::vector<TarrowSettingsSection> hostSections;
        TarrowBuiltInSettingsConfiguration configuration;
        std::function<void()> onToggleKeepOpen;
        std::function<void()> onResetAllSettings;
        TarrowScreens* screens = nullptr;
        const TarrowDisplayIdentities* displayIdentities = nullptr;
        TarrowFrameClock* frameClock = nullptr;
        Clock* clock = nullptr;
    };

    SettingsView(AppState& appState, Inputs inputs, QWidget* parent = nullptr);
    ~SettingsView() override;

    const std::set<std::string>& expandedSections() const { return expandedSections_; }
    const std::vector<SettingsDisclosureSection*>& sections() const { return sections_; }
    QScrollArea* scrollArea() const { return scrollArea_; }
    // Flips a group open or closed as its header does.
    void toggle(const std::string& id);
    double scrollMaxHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    AppState& appState_;
    Inputs inputs_;
    std::set<std::string> expandedSections_;
    std::vector<std::string> ids_;
    std::vector<SettingsDisclosureSection*> sections_;
    QScrollArea* scrollArea_;
    QWidget* column_;
    std::vector<Subscription> subscriptions_;
};
