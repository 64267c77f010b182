#include "Views/Settings/OrvaneSettingsWindowController.h"

#include "Views/ForegroundSurfaceActivationController.h"
#include "Domain/ChatGPTLoginSource.h"
#include "Services/AIConfigurationStore.h"
#include "Services/AppPreferencesStore.h"
#include "Support/UserDefaults.h"
#include "TarrowKit/App/TarrowSystemAppearance.h"
#include "TarrowKit/App/Theme/TarrowWindowTheme.h"
#include "Views/Settings/OrvaneSettingsWindow.h"
#include "Views/Settings/SettingsRootView.h"
#include "Views/Settings/SettingsWindowFrame.h"
#include "Views/Settings/SettingsWindowTheme.h"

#include <QCursor>
#include <QScreen>

OrvaneSettingsWindowController::OrvaneSettingsWindowController(SettingsWindowServices services)
    : aiConfiguration_(services.aiConfiguration), foregroundSurfaces_(services.foregroundSurfaces),
      defaults_(services.defaults), pageFactory_(services)
{
    window_ = std::make_unique<OrvaneSettingsWindow>(OrvaneSettingsWindow::Callbacks{
        .onClose = [this] { windowWillClose(); },
        .onGeometryChanged = [this] { saveFrame(); },
        .onQuit = services.onQuit,
    });
    window_->setContent(new SettingsRootView(pageFactory_.makers(), services.onQuit));

    std::optional<SettingsWindowFrame> saved;
    if (const auto value = defaults_.value(SettingsWindowFrame::defaultsKey)) {
        saved = SettingsWindowFrame::fromDefaultsValue(*value);
    }
    if (const auto geometry =
            SettingsWindowFrame::openingGeometry(saved, WindowPlacement::currentScreens(), QCursor::pos())) {
        window_->setGeometry(*geometry);
    }

    subscriptions_.push_back(services.systemAppearance.changes().sinkRemovingDuplicates(
        [this](const TarrowSystemAppearance::Values& values) {
            systemScheme_ = values.colorScheme;
            systemAccent_ = values.accentColor;
            applyAppearance();
        }));
    subscriptions_.push_back(services.preferences.interfaceAppearance.sinkRemovingDuplicates(
        [this](const OrvaneInterfaceAppearance& appearance) {
            preference_ = appearance;
            applyAppearance();
        }));
}

OrvaneSettingsWindowController::~OrvaneSettingsWindowController() = default;

QWidget& OrvaneSettingsWindowController::window() const
{
    return *window_;
}

bool OrvaneSettingsWindowController::isWindowVisible() const
{
    return window_->isShownToPerson();
}

void OrvaneSettingsWindowController::bringForward()
{
    if (window_->isMinimized()) {
        window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

bool OrvaneSettingsWindowController::raiseAfterSignIn()
{
    if (!isWindowVisible()) {
        return false;
    }
    bringForward();
    return true;
}

void OrvaneSettingsWindowController::close()
{
    window_->close();
}

void OrvaneSettingsWindowController::windowWillClose()
{
    foregroundSurfaces_.dismiss(ForegroundSurfaceActivationController::Surface::settings);
    saveFrame();
    aiConfiguration_.cancelChatGPTLogin(ChatGPTLoginSource::settings);
    // The drafts are shared with the setup window's AI step: a key typed there stays while it shows.
    if (!foregroundSurfaces_.isPresented(ForegroundSurfaceActivationController::Surface::onboarding)) {
        aiConfiguration_.discardTokenDrafts();
    }
}

void OrvaneSettingsWindowController::saveFrame()
{
    // A maximised or full-screen geometry is not where the person left the window, and one
    // larger than its screen is no place to open it again.
    if (!window_->isVisible() || window_->windowState() != Qt::WindowNoState) {
        return;
    }
    const QScreen* screen = window_->screen();
    if (screen && !SettingsWindowFrame::isWorthSaving(window_->geometry(), screen->geometry())) {
        return;
    }
    const SettingsWindowFrame frame{window_->geometry(), screen ? screen->name() : QString()};
    defaults_.trySet(SettingsWindowFrame::defaultsKey, frame.toDefaultsValue());
}

void OrvaneSettingsWindowController::applyAppearance()
{
    switch (preference_) {
    case OrvaneInterfaceAppearance::system: appliedAppearance_ = systemScheme_; break;
    case OrvaneInterfaceAppearance::light: appliedAppearance_ = TarrowAppearance::light; break;
    case OrvaneInterfaceAppearance::dark: appliedAppearance_ = TarrowAppearance::dark; break;
    }
    TarrowWindowTheme::apply(window_.get(), settingsWindowTheme(appliedAppearance_, systemAccent_));
}
