/*
 * Builds the application's stores, clients and flow controllers in one pass and then joins them to
 * the panel shell in a second step. Construction moves the environment into a member and hands
 * references to it, and to earlier members, to later ones, so declaration order in the header
 * decides what may be used when. The constructor body adds what needs the finished object: the
 * plug-in bar factory, the launch event and the subscriptions. attach() then supplies the
 * coordinator, without which the flows have no panel to reach. Closures given to the model and the
 * subscriptions share one lifetime guard, which the destructor ends first.
 */
#include "App/AppRuntime.h"

#include "Analytics/AnalyticsConfiguration.h"
#include "Analytics/AnalyticsEvent.h"
#include "Analytics/AnalyticsLifecycleStore.h"
#include "Analytics/AnalyticsServiceTracker.h"
#include "App/MainMenuInstaller.h"
#include "App/OrvanePluginFactory.h"
#include "DoubleCopyKit/PasteboardDoubleCopyMonitor.h"
#include "OrvaneCore/FileOrvaneHistoryStore.h"
#include "Plugins/UI/PluginActionBar.h"
#include "Services/ImagePayloadPreprocessor.h"
#include "Services/OrvaneHistoryLocation.h"
#include "Services/PreparedContentLimits.h"
#include "Services/Updates/SoftwareUpdateService.h"
#include "Ports/SoftwareUpdater.h"
#include "Support/StartupTrace.h"
#include "TarrowKit/App/AppCoordinator.h"
#include "TarrowKit/App/AppState.h"

namespace {

// environment.makeSoftwareUpdater is called without a check and must be set: an empty
// std::function would throw std::bad_function_call and end the runtime's construction. The same
// configuration goes to the updater and to the service that owns it.
std::unique_ptr<AppUpdateController> makeUpdates(const AppRuntimeEnvironment& environment)
{
    return std::make_unique<AppUpdateController>(
        std::make_unique<SoftwareUpdateService>(environment.updateConfiguration,
                                                environment.makeSoftwareUpdater(environment.updateConfiguration)),
        AppUpdateDismissalStore(environment.defaults));
}

// The history files, unless the environment stands in for them.
std::unique_ptr<FileOrvaneHistoryStore> makeHistoryStore(const AppRuntimeEnvironment& environment)
{
    // Null here is the sign makeModel() relies on: exactly one of historyStore_ and
    // environment_.historyStore is set.
    if (environment.historyStore != nullptr) {
        return nullptr;
    }
    return std::make_unique<FileOrvaneHistoryStore>(
        environment.historyFolder.empty() ? OrvaneHistoryLocation::defaultDirectory() : environment.historyFolder);
}

} // namespace

// Members are built in the order the header declares them, whatever order this list has.
// makeModel() runs in the middle of it and reads lifetime_, requestFactory_, generationService_
// and historyStore_, so these must stay declared before model_; likewise shell_ before the four
// flows. Initializers read environment_ and not the parameter, which has been moved from by then.
// The windows controller receives *this while launchTasks_ and intake_ do not exist yet, so it may
// store the reference but not call through it during construction.
AppRuntime::AppRuntime(AppRuntimeEnvironment environment)
    : environment_(std::move(environment)), viewContext_{environment_.clock,
                                                         environment_.frameClock,
                                                         Date::now,
                                                         environment_.plainTextPasteboard,
                                                         environment_.browser,
                                                         {}},
      finderServiceCoordinator_(environment_.servicesChannel), foregroundSurfaces_(environment_.activationPolicy),
      preferences_(environment_.defaults),
      analytics_(std::make_unique<AnalyticsServiceTracker>(preferences_.sharesAnonymousUsageData(),
                                                           AnalyticsConfiguration::superProperties(),
                                                           environment_.makeAnalyticsClient, environment_.clock)),
      analyticsInvocationMetadata_(environment_.screens, environment_.displayIdentities),
      isFirstLaunch_(
          AnalyticsLifecycleStore(environment_.defaults).recordLaunch(preferences_.hasCompletedOnboarding())),
      chatCompletionsClient_(environment_.transport), responsesClient_(environment_.transport),
      claudeClient_(environment_.transport), geminiClient_(environment_.transport),
      tokenClient_(environment_.transport), modelsClient_(environment_.transport),
      // With a first frame to wait for, the keyring is read after it, or when something needs it first.
      aiConfiguration_(environment_.keychain, tokenClient_, modelsClient_, environment_.browser, environment_.clock,
                       environment_.afterFirstPanelFrame ? AIConfigurationStore::CredentialReading::onFirstNeed
                                                         : AIConfigurationStore::CredentialReading::atConstruction),
      // The Notion key too.
      plugins_(OrvanePluginFactory::makePlugins(environment_.keychain, environment_.defaults, environment_.transport,
                                                environment_.afterFirstPanelFrame),
               environment_.defaults,
               [this](OrvanePluginID plugin, OrvanePluginInvocationSource source) {
                   // analytics_ is declared before plugins_, so it exists before the registry that
                   // is given this closure and is destroyed after it.
                   analytics_->track(AnalyticsEvent::pluginInvoked(plugin, source));
               }),
      launchAtLogin_(environment_.loginItems, environment_.activation), updates_(makeUpdates(environment_)),
      requestFactory_(preferences_),
      modelFactory_(aiConfiguration_, aiConfiguration_.chatGPTCredentialProvider(), chatCompletionsClient_,
                    responsesClient_, claudeClient_, geminiClient_, environment_.clock),
      generationService_(generationRuntime_, modelFactory_), historyStore_(makeHistoryStore(environment_)),
      model_(makeModel()), imagePreparation_(imageRuntime_, modelFactory_),
      contentPreparationCoordinator_(FileContentPreparationService(PreparedContentLimits::files,
                                                                   PreparedContentLimits::textFileBytes,
                                                                   PreparedContentLimits::characters, imagePreparation_,
                                                                   ImagePayloadPreprocessor::standard())),
      presentation_({.shell = shell_,
                     .model = *model_,
                     .preferences = preferences_,
                     .updates = *updates_,
                     .plugins = plugins_,
                     .activation = environment_.activation,
                     .now = environment_.now,
                     .lifetime = *lifetime_}),
      windows_({.runtime = *this,
                .shell = shell_,
                .preferences = preferences_,
                .aiConfiguration = aiConfiguration_,
                .plugins = plugins_,
                .launchAtLogin = launchAtLogin_,
                .analytics = *analytics_,
                .requestFactory = requestFactory_,
                .foregroundSurfaces = foregroundSurfaces_,
                .makeSettingsWindow = environment_.makeSettingsWindow,
                .makeOnboardingWindow = environment_.makeOnboardingWindow}),
      launchTasks_({.shell = shell_,
                    .defaults = environment_.defaults,
                    .preferences = preferences_,
                    .aiConfiguration = aiConfiguration_,
                    .analytics = *analytics_,
                    .presentation = presentation_,
                    .windows = windows_,
                    .isFirstLaunch = isFirstLaunch_,
                    .setAsidePreferencesFile = environment_.setAsidePreferencesFile,
                    .afterFirstPanelFrame = environment_.afterFirstPanelFrame,
                    .lifetime = *lifetime_}),
      intake_({.shell = shell_,
               .environment = environment_,
               .preferences = preferences_,
               .aiConfiguration = aiConfiguration_,
               .model = *model_,
               .requestFactory = requestFactory_,
               .invocationMetadata = analyticsInvocationMetadata_,
               .contentPreparation = contentPreparationCoordinator_,
               .finderService = finderServiceCoordinator_,
               .presentation = presentation_,
               .windows = windows_,
               .lifetime = *lifetime_})
{
    // Every finished result gets a bar, hidden while no plug-in is configured, so a plug-in set
    // up while the result shows brings its button.
    viewContext_.pluginBarFactory = [this](const OrvanePluginExecution& execution) -> std::unique_ptr<QWidget> {
        // The bar keeps to the runtime's own context and registry, and the caller owns it. The
        // factory is set in the constructor body because plugins_ is built later than
        // viewContext_.
        return std::make_unique<PluginActionBar>(viewContext_, plugins_, execution);
    };

    // Both values describe the start itself: isFirstLaunch_ was settled in the initializer list,
    // before anything could complete setup. A very first start therefore reports true and false.
    analytics_->track(AnalyticsEvent::appLaunched(isFirstLaunch_, preferences_.hasCompletedOnboarding()));

    // Subscribing waits for the constructor body because intake_ is the last member built. On the
    // way down the order turns: intake_ is destroyed before subscriptions_, and the watcher keeps
    // a value arriving in between from reaching a dead controller.
    subscriptions_.push_back(
        preferences_.doubleCopyInterval.sinkRemovingDuplicates([this, watcher = lifetime_->watcher()](double interval) {
            if (watcher.isAlive()) {
                intake_.updateDoubleCopyInterval(interval);
            }
        }));
    // The tracker was built with the choice stored at the start; this carries later changes to it
    // without a restart.
    subscriptions_.push_back(preferences_.sharesAnonymousUsageData.sinkRemovingDuplicates(
        [this, watcher = lifetime_->watcher()](bool shares) {
            if (watcher.isAlive()) {
                analytics_->setEnabled(shares);
            }
        }));
    // The value is optional, and an empty one means there is no sign-in to act on, so it must not
    // refresh models or raise a window.
    subscriptions_.push_back(aiConfiguration_.lastChatGPTLoginSuccess.observe(
        [this, watcher = lifetime_->watcher()](const std::optional<ChatGPTLoginSuccess>& success) {
            if (watcher.isAlive() && success) {
                handleChatGPTLoginSuccess(*success);
            }
        }));
}

AppRuntime::~AppRuntime()
{
    // Being declared first, the guard would by itself be destroyed last. Ending it here makes
    // every watcher report the runtime gone while all the other members still exist.
    lifetime_.reset();
}

std::unique_ptr<OrvaneAppModel> AppRuntime::makeModel()
{
    // The dereference of environment_.historyStore is valid because makeHistoryStore() returns
    // null only when that pointer is set.
    OrvaneHistoryStoring& historyStore = historyStore_ ? *historyStore_ : *environment_.historyStore;
    // generationService_ is built in either case; a generator from the environment merely takes
    // its place in the model.
    OrvaneGenerating& generator = environment_.generator ? *environment_.generator : generationService_;
    return std::make_unique<OrvaneAppModel>(
        generator, historyStore, requestFactory_, environment_.clock,
        [this, watcher = lifetime_->watcher()] {
            // A value has to be returned even after the runtime has ended, so floating stands in
            // when the resolver can no longer be asked.
            return OrvaneInvocationMetadata{OrvaneTriggerSource::manual,
                                            watcher.isAlive() ? analyticsInvocationMetadata_.resolvedPresentation()
                                                              : OrvanePresentation::floating};
        },
        [this, watcher = lifetime_->watcher()](const OrvaneRequest& request) {
            if (watcher.isAlive()) {
                analytics_->track(AnalyticsEvent::generationStarted(request));
            }
        },
        [this, watcher = lifetime_->watcher()](const OrvaneRequest& request, const OrvaneOutput& output) {
            if (watcher.isAlive()) {
                analytics_->track(AnalyticsEvent::generationCompleted(request, output));
            }
        },
        [this, watcher = lifetime_->watcher()](const OrvaneRequest& request) {
            if (watcher.isAlive()) {
                // The failure time comes from the environment's wall clock, not from clock, so a
                // test that replaces now controls it.
                analytics_->track(AnalyticsEvent::generationFailed(request, environment_.now()));
            }
        },
        [this, watcher = lifetime_->watcher()](const OrvaneHistoryItem& item, const OrvaneOutput& output) {
            if (watcher.isAlive()) {
                // The finished item and its output travel together to the save queue, the same one
                // that AppWindowsController::handleSettingsReset() empties.
                plugins_.automaticSaveCoordinator().enqueue(OrvanePluginExecution{item, output});
            }
        });
}

void AppRuntime::attach(AppCoordinator& coordinator)
{
    // There is no separate flag: isAttached() asks whether the intake has its copy monitor. If the
    // steps below ever left the monitor unset, a second call would run all of them again.
    if (isAttached()) {
        return;
    }
    // Named so that it lives until the function returns and spans every step of attaching; an
    // unnamed temporary would end on this line.
    const StartupTrace::Step step("attach");
    // Comes before the other steps because the flows were given shell_ when they were built and
    // find the coordinator only through it.
    shell_.attach(coordinator.box());
    analyticsInvocationMetadata_.setCoordinatorBox(shell_.box());
    AppState& appState = coordinator.appState();

    MainMenuInstaller::installIfNeeded();
    intake_.startServices();
    launchTasks_.migrateLegacyDefaultHotkeyIfNeeded(appState);

    // The panel is dark and solid at every start, whatever was stored.
    TarrowAppearancePreferences appearance = appState.appearancePreferences();
    // Only these two fields of the copy change, so the rest of the stored appearance is written
    // back as it was. handleSettingsReset() sets the same pair, and the two places must agree.
    appearance.chromePalette = TarrowChromePalette::dark;
    appearance.surfaceStyle = TarrowSurfaceStyle::solid;
    appState.replaceAppearancePreferences(appearance);

    // Binding precedes monitoring because the intake works through presentation_, and a copy may
    // arrive as soon as monitoring runs.
    presentation_.bind(coordinator);
    intake_.startMonitoring();
    // Stays last: when the environment gives no afterFirstPanelFrame, the work runs at once and
    // needs the shell already wired.
    launchTasks_.finishAfterFirstPanelFrame();
}

// Reached from the subscription made in the constructor. The models are refreshed whichever window
// the sign-in came from; success.source matters only for choosing the window to raise.
void AppRuntime::handleChatGPTLoginSuccess(const ChatGPTLoginSuccess& success)
{
    launchTasks_.refreshChatGPTModels();
    windows_.raiseAfterSignIn(success);
}
