#include "Views/Settings/OrvaneSettingsWindowController.h"

#include "App/ForegroundSurfaceActivationController.h"
#include "Domain/ChatGPTLoginSource.h"
#include "Services/AIConfigurationStore.h"
#include "Services/AppPreferencesStore.h"
#include "Support/UserDefaults.h"
#include "TarrowKit/App/TarrowSystemAppearance.h"
#include "TarrowKit/App/Theme/TarrowWindowTheme.h"
#include "Views/Settings/OrvaneSettingsWindow.h"
#include "Views/Settings/Pages/AIProviderSettingsPage.h"
#include "Views/Settings/Pages/AISettingsPage.h"
#include "Views/Settings/Pages/AboutSettingsPage.h"
#include "Views/Settings/Pages/ActionsSettingsPage.h"
#include "Views/Settings/Pages/AppearanceSettingsPage.h"
#include "Views/Settings/Pages/GeneralSettingsPage.h"
#include "Views/Settings/Pages/PluginsSettingsPage.h"
#include "Views/Settings/Pages/ShortcutsSettingsPage.h"
#include "Plugins/Core/PluginRegistry.h"
#include "Views/Settings/Components/SettingsPage.h"
#include "Views/Settings/Components/SettingsUnavailableView.h"
#include "Views/Settings/SettingsRootView.h"
#include "Views/Settings/SettingsWindowFrame.h"
#include "Views/Settings/SettingsWindowTheme.h"

#include <QCursor>
#include <QScreen>

OrvaneSettingsWindowController::OrvaneSettingsWindowController(SettingsWindowServices services)
    : aiConfiguration_(services.aiConfiguration)
    , foregroundSurfaces_(services.foregroundSurfaces)
    , defaults_(services.defaults)
{
    if (services.viewContext) {
        viewContext_.emplace(*services.viewContext);
    }
    const OrvaneViewContext* context = viewContext_ ? &*viewContext_ : nullptr;
    AppPreferencesStore& preferences = services.preferences;
    AIConfigurationStore& aiConfiguration = services.aiConfiguration;
    PluginRegistry* plugins = services.plugins;
    AppState* appState = services.appState;
    TarrowScreens* screens = services.screens;
    const TarrowDisplayIdentities* displayIdentities = services.displayIdentities;
    window_ = std::make_unique<OrvaneSettingsWindow>(OrvaneSettingsWindow::Callbacks{
        .onClose = [this] { windowWillClose(); },
        .onGeometryChanged = [this] { saveFrame(); },
        .onQuit = services.onQuit,
    });
    SettingsPageMakers makers{
        .categoryPage = [&preferences, &aiConfiguration, context, plugins, appState, screens, displayIdentities,
                         services](SettingsCategory category) -> QWidget* {
            if (category == SettingsCategory::general && appState != nullptr && services.launchAtLogin != nullptr) {
                return new GeneralSettingsPage(*appState, preferences, *services.launchAtLogin,
                                               {.onSetKeepTarrowOpen = services.onSetKeepTarrowOpen,
                                                .onShowOnboarding = services.onShowOnboarding,
                                                .onReset = services.onReset});
            }
            if (category == SettingsCategory::actions) {
                return new ActionsSettingsPage(preferences);
            }
            if (category == SettingsCategory::ai) {
                return new AISettingsPage(preferences, aiConfiguration, context);
            }
            if (category == SettingsCategory::appearance && appState != nullptr) {
                return new AppearanceSettingsPage(*appState, preferences, screens, displayIdentities,
                                                  context ? &context->frameClock : nullptr);
            }
            if (category == SettingsCategory::shortcuts && appState != nullptr) {
                return new ShortcutsSettingsPage(*appState, preferences);
            }
            if (category == SettingsCategory::plugins && plugins != nullptr) {
                return new PluginsSettingsPage(*plugins);
            }
            if (category == SettingsCategory::about && services.updates != nullptr) {
                return new AboutSettingsPage(*services.updates, services.websiteURL, services.browser);
            }
            // A page whose store this window was not given (tests that need only some pages).
            return new SettingsPage;
        },
        .detailPage = [&preferences, &aiConfiguration, context, plugins](const SettingsRoute& route) -> QWidget* {
            if (const auto* connection = std::get_if<SettingsRoute::AIConnection>(&route.value)) {
                return new AIProviderSettingsPage(connection->option, preferences, aiConfiguration, context);
            }
            const OrvanePluginID id = std::get<SettingsRoute::Plugin>(route.value).id;
            if (plugins != nullptr) {
                for (const auto& module : plugins->settingsModules()) {
                    if (module.id == id && module.settingsView) {
                        return module.settingsView().release();
                    }
                }
            }
            return new SettingsUnavailableView("Plugin unavailable", "puzzlepiece.extension",
                                               "Return to Plugins and choose another module.");
        },
        .detailTitle = [plugins](const SettingsRoute& route) -> std::string {
            if (const auto* connection = std::get_if<SettingsRoute::AIConnection>(&route.value)) {
                return std::string(displayName(connection->option));
            }
            const OrvanePluginID id = std::get<SettingsRoute::Plugin>(route.value).id;
            if (plugins != nullptr) {
                for (const auto& module : plugins->settingsModules()) {
                    if (module.id == id) {
                        return module.descriptor.displayName;
                    }
                }
            }
            return "Plugin";
        },
    };
    window_->setContent(new SettingsRootView(std::move(makers), services.onQuit));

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
    subscriptions_.push_back(
        preferences.interfaceAppearance.sinkRemovingDuplicates([this](const OrvaneInterfaceAppearance& appearance) {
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
