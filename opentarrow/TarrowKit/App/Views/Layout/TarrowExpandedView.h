#pragma once

#include "Support/Published.h"
#include "Support/Subscription.h"
#include "TarrowKit/App/AppServices.h"
#include "TarrowKit/App/Modules/TarrowModuleSwitcher.h"
#include "TarrowKit/App/TarrowBuiltInSettingsConfiguration.h"
#include "TarrowKit/App/TarrowChromeLabels.h"
#include "TarrowKit/App/TarrowChromeMetrics.h"
#include "TarrowKit/App/TarrowChromeMotion.h"
#include "TarrowKit/App/TarrowChromeTypography.h"
#include "TarrowKit/App/TarrowEnvironment.h"
#include "TarrowKit/App/TarrowResolvedTheme.h"
#include "TarrowKit/App/TarrowSettingsSection.h"
#include "TarrowKit/App/TarrowTopBarConfiguration.h"
#include "TarrowKit/App/TarrowViewBuilder.h"
#include "TarrowSurface/TarrowContentInsets.h"

#include <QPalette>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppState;
class Clock;
class TarrowDisplayIdentities;
class TarrowFrameClock;
class TarrowScreens;
class TarrowSnapshotTransition;
class TarrowTopBar;
class TarrowContentInsetsObserver;
class TarrowTransientStatusBanner;

// The expanded panel's column: the top bar, the status banner under it, then the module's home
// or, in settings mode, its settings surface. Sets the chrome's environment for everything
// inside (theme, labels, metrics, motion, typography, services, shell state, font design, colour
// scheme) and a palette of that scheme whose highlight is the accent and whose inactive colours
// are the active ones. The home is built once; the module's settings view when first shown.
// Without one, the built-in SettingsView is built each time settings mode comes on the panel and
// dropped when it leaves it (back home, or the panel compacting or hiding), so that its open
// groups start again. Escape runs `hide`. Main thread only; the state outlives the view.
class TarrowExpandedView final : public QWidget {
public:
    struct Inputs {
        std::shared_ptr<AppServices> services;
        std::function<void()> toggleKeepOpen;
        std::function<void()> hide;
        std::function<void()> resetAllSettings;
        std::function<TarrowResolvedTheme(const AppState&)> theme;
        TarrowViewBuilder home;
        TarrowViewBuilder settings;
        std::vector<TarrowSettingsSection> settingsSections;
        TarrowBuiltInSettingsConfiguration builtInSettings = TarrowBuiltInSettingsConfiguration::default_();
        TarrowTopBarConfiguration topBar = TarrowTopBarConfiguration::default_();
        TarrowChromeLabels labels = TarrowChromeLabels::default_();
        TarrowChromeMetrics metrics = TarrowChromeMetrics::default_();
        TarrowChromeMotion motion = TarrowChromeMotion::default_();
        TarrowChromeTypography typography = TarrowChromeTypography::default_();
        double width = 520;
        std::optional<TarrowModuleSwitcher> moduleSwitcher;
        // With a frame clock the chrome moves (home and settings swap, banner, symbols); with a
        // clock its popups keep the panel expanded. Both outlive the view.
        TarrowFrameClock* frameClock = nullptr;
        Clock* clock = nullptr;
        // The built-in settings' display row and height read them; both outlive the view.
        TarrowScreens* screens = nullptr;
        const TarrowDisplayIdentities* displayIdentities = nullptr;
    };

    TarrowExpandedView(AppState& appState, Inputs inputs, QWidget* parent = nullptr);
    ~TarrowExpandedView() override;

    // The palette the chrome's controls draw with for a scheme and an accent.
    static QPalette chromePalette(bool dark, const QColor& accent);

    const TarrowEnvironment& environment() const { return *environment_; }
    TarrowTopBar* topBar() const { return topBar_; }
    TarrowTransientStatusBanner* banner() const { return banner_; }
    // The surface shown now: the home's view, the module's settings view or the built-in one.
    QWidget* currentSurface() const { return current_; }
    QWidget* homeSurface() const { return home_; }
    Published<bool>& isHomeIconHovered() { return isHomeIconHovered_; }
    // Puts the focus where a person who opened the panel from the keyboard goes on, as Tab
    // would: the status's action when the banner offers one, else the first control of the
    // surface shown, else the column's first (the top bar's). Content still entering the panel
    // (painted from a picture while it moves) takes it once it shows.
    void giveKeyboardEntryFocus();
    // The module host's switcher changed without a new configuration (modules asking for attention).
    void setModuleSwitcher(const TarrowModuleSwitcher& switcher);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void scheduleRefresh();
    void refresh();
    void applySideInsets(const TarrowContentInsets& outer);
    void showSurface(bool animate);
    QWidget* wanted();
    QWidget* makeSettings();
    void dropBuiltInSettings();

    AppState& appState_;
    Inputs inputs_;
    std::unique_ptr<TarrowEnvironment> environment_;
    Published<bool> isHomeIconHovered_{false};
    QWidget* column_ = nullptr;
    QWidget* group_ = nullptr;
    TarrowTopBar* topBar_ = nullptr;
    TarrowTransientStatusBanner* banner_ = nullptr;
    QWidget* home_ = nullptr;
    QWidget* settings_ = nullptr;
    bool settingsAreBuiltIn_ = false;
    QWidget* current_ = nullptr;
    QPointer<TarrowSnapshotTransition> transition_;
    // Where the keyboard's entry goes once it shows.
    QPointer<QWidget> pendingKeyboardEntry_;
    TarrowContentInsetsObserver* insetsObserver_ = nullptr;
    std::vector<Subscription> subscriptions_;
    bool refreshPending_ = false;
};
