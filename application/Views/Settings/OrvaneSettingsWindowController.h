#pragma once

#include "Views/Settings/SettingsWindowPresenting.h"
#include "Services/OrvaneInterfaceAppearance.h"
#include "Support/Subscription.h"
#include "TarrowKit/TarrowAppearance.h"
#include "Views/Settings/SettingsPageFactory.h"
#include "Views/Settings/SettingsWindowServices.h"

#include <QColor>

#include <functional>
#include <memory>
#include <vector>

class AIConfigurationStore;
class ForegroundSurfaceActivationController;
class OrvaneSettingsWindow;
class QWidget;
class UserDefaults;

// Owns the settings window for the life of the process. The window is built completely
// here but not shown: the runtime shows it with `bringForward()`. Closing the window only
// hides it; the close abandons a ChatGPT sign-in started from settings and forgets unsaved
// API keys, and tells the activation controller the settings surface is gone. The window keeps its client geometry and screen in the shared defaults.
//
// Its palette is a fixed light or dark one: the interface-appearance preference decides,
// and "system" follows the desktop's colour scheme as the system appearance reports it.
// Its pages come from a `SettingsPageFactory` over the same services. Main thread only; the
// services (all but the views' context, which is copied) must outlive it.
class OrvaneSettingsWindowController final : public SettingsWindowPresenting {
public:
    explicit OrvaneSettingsWindowController(SettingsWindowServices services);
    ~OrvaneSettingsWindowController() override;
    OrvaneSettingsWindowController(const OrvaneSettingsWindowController&) = delete;
    OrvaneSettingsWindowController& operator=(const OrvaneSettingsWindowController&) = delete;

    QWidget& window() const;
    // Shown and not minimised.
    bool isWindowVisible() const override;
    // Shows the window (un-minimised), raises it and asks for the keyboard focus.
    void bringForward() override;
    // After a ChatGPT sign-in from settings: brings the window forward when it is visible.
    // Returns false, doing nothing, when it is not (the caller opens settings instead).
    bool raiseAfterSignIn();
    // Closes the window as the person would, running the close handling.
    void close() override;

    // The scheme of the palette in force.
    TarrowAppearance appliedAppearance() const { return appliedAppearance_; }

private:
    void windowWillClose();
    void saveFrame();
    void applyAppearance();

    AIConfigurationStore& aiConfiguration_;
    ForegroundSurfaceActivationController& foregroundSurfaces_;
    UserDefaults& defaults_;
    // Before the window: the window's pages are made by it.
    SettingsPageFactory pageFactory_;
    std::unique_ptr<OrvaneSettingsWindow> window_;
    OrvaneInterfaceAppearance preference_ = OrvaneInterfaceAppearance::system;
    TarrowAppearance systemScheme_ = TarrowAppearance::light;
    QColor systemAccent_;
    TarrowAppearance appliedAppearance_ = TarrowAppearance::light;
    std::vector<Subscription> subscriptions_;
};
