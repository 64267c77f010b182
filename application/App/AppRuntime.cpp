#include "App/AppRuntime.h"

#include "Analytics/AnalyticsConfiguration.h"
#include "Analytics/AnalyticsEvent.h"
#include "Analytics/AnalyticsLifecycleStore.h"
#include "Analytics/AnalyticsServiceTracker.h"
#include "App/MainMenuInstaller.h"
#include "DoubleCopyKit/CopiedContentClassifier.h"
#include "DoubleCopyKit/PasteboardCopySourceResolver.h"
#include "DoubleCopyKit/PasteboardDoubleCopyMonitor.h"
#include "Services/AIConnectionOptionSelection.h"
#include "OrvaneCore/FileOrvaneHistoryStore.h"
#include "Plugins/UI/PluginActionBar.h"
#include "Services/ImagePayloadPreprocessor.h"
#include "Services/OrvaneHistoryLocation.h"
#include "Services/Updates/SoftwareUpdateService.h"
#include "Services/Updates/SoftwareUpdater.h"
#include "Support/DetachedTask.h"
#include "Support/StartupTrace.h"
#include "TarrowKit/App/AppCoordinator.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/CoordinatorBox.h"
#include "TarrowKit/System/TarrowHotkey.h"

#include <cmath>
#include <exception>

namespace {

constexpr int maximumPreparedFiles = 12;
constexpr std::int64_t maximumTextFileBytes = 20'971'520;
constexpr std::int64_t maximumPreparedCharacters = 200'000;
constexpr double doubleCopyPollingInterval = 0.05;

// The default shortcut of earlier versions, Ctrl+Alt+";".
bool isLegacyDefaultHotkey(const TarrowHotkey& hotkey)
{
    return hotkey.keyCode == 41 && hotkey.carbonModifiers == 0x900 && hotkey.keySymbol == ";";
}

std::unique_ptr<AppUpdateController> makeUpdates(const AppRuntimeEnvironment& environment)
{
    return std::make_unique<AppUpdateController>(
        std::make_unique<SoftwareUpdateService>(environment.updateConfiguration,
                                                environment.makeSoftwareUpdater(environment.updateConfiguration)),
        AppUpdateDismissalStore(environment.defaults));
}

// `callback` with the runtime, while it lives.
template <typename... Arguments>
auto whileAlive(AppRuntime* runtime, LifetimeGuard::Watcher watcher, void (AppRuntime::*method)(Arguments...))
{
    return [runtime, watcher = std::move(watcher), method](auto&&... arguments) {
        if (watcher.isAlive()) {
            (runtime->*method)(std::forward<decltype(arguments)>(arguments)...);
        }
    };
}

} // namespace

AppRuntime::AppRuntime(AppRuntimeEnvironment environment)
    : environment_(std::move(environment)),
      viewContext_{environment_.clock, environment_.frameClock, Date::now, environment_.plainTextPasteboard,
                   environment_.browser, {}},
      finderServiceCoordinator_(environment_.servicesChannel),
      foregroundSurfaces_(environment_.activationPolicy),
      preferences_(environment_.defaults),
      analytics_(std::make_unique<AnalyticsServiceTracker>(preferences_.sharesAnonymousUsageData(),
                                                           AnalyticsConfiguration::superProperties(),
                                                           environment_.makeAnalyticsClient, environment_.clock)),
      analyticsInvocationMetadata_(environment_.screens, environment_.displayIdentities),
      isFirstLaunch_(AnalyticsLifecycleStore(environment_.defaults).recordLaunch(preferences_.hasCompletedOnboarding())),
      chatCompletionsClient_(environment_.transport),
      responsesClient_(environment_.transport),
      claudeClient_(environment_.transport),
      geminiClient_(environment_.transport),
      tokenClient_(environment_.transport),
      modelsClient_(environment_.transport),
      // With a first frame to wait for, the keyring is read after it, or when something needs it first.
      aiConfiguration_(environment_.keychain, tokenClient_, modelsClient_, environment_.browser, environment_.clock,
                       environment_.afterFirstPanelFrame ? AIConfigurationStore::CredentialReading::onFirstNeed
                                                         : AIConfigurationStore::CredentialReading::atConstruction),
      // The Notion key too.
      plugins_(environment_.keychain, environment_.defaults, environment_.transport,
               [this](OrvanePluginID plugin, OrvanePluginInvocationSource source) {
                   analytics_->track(AnalyticsEvent::pluginInvoked(plugin, source));
               },
               environment_.afterFirstPanelFrame),
      launchAtLogin_(environment_.loginItems, environment_.activation),
      updates_(makeUpdates(environment_)),
      requestFactory_(preferences_),
      modelFactory_(aiConfiguration_, aiConfiguration_.chatGPTCredentialProvider(), chatCompletionsClient_,
                    responsesClient_, claudeClient_, geminiClient_, environment_.clock),
      generationService_(generationRuntime_, modelFactory_),
      imagePreparation_(imageRuntime_, modelFactory_),
      contentPreparationCoordinator_(FileContentPreparationService(maximumPreparedFiles, maximumTextFileBytes,
                                                                   maximumPreparedCharacters, imagePreparation_,
                                                                   ImagePayloadPreprocessor::standard()))
{
    OrvaneHistoryStoring* historyStore = environment_.historyStore;
    if (historyStore == nullptr) {
        historyStore_ = std::make_unique<FileOrvaneHistoryStore>(environment_.historyFolder.empty()
                                                                     ? OrvaneHistoryLocation::defaultDirectory()
                                                                     : environment_.historyFolder);
        historyStore = historyStore_.get();
    }
    OrvaneGenerating& generator = environment_.generator ? *environment_.generator : generationService_;
    model_ = std::make_unique<OrvaneAppModel>(
        generator, *historyStore, requestFactory_, environment_.clock,
        [this, watcher = lifetime_.watcher()] {
            return watcher.isAlive() ? invocationMetadata(OrvaneTriggerSource::manual)
                                     : OrvaneInvocationMetadata{OrvaneTriggerSource::manual, OrvanePresentation::floating};
        },
        [this, watcher = lifetime_.watcher()](const OrvaneRequest& request) {
            if (watcher.isAlive()) {
                analytics_->track(AnalyticsEvent::generationStarted(request));
            }
        },
        [this, watcher = lifetime_.watcher()](const OrvaneRequest& request, const OrvaneOutput& output) {
            if (watcher.isAlive()) {
                analytics_->track(AnalyticsEvent::generationCompleted(request, output));
            }
        },
        [this, watcher = lifetime_.watcher()](const OrvaneRequest& request) {
            if (watcher.isAlive()) {
                analytics_->track(AnalyticsEvent::generationFailed(request, environment_.now()));
            }
        },
        [this, watcher = lifetime_.watcher()](const OrvaneHistoryItem& item, const OrvaneOutput& output) {
            if (watcher.isAlive()) {
                plugins_.automaticSaveCoordinator().enqueue(OrvanePluginExecution{item, output});
            }
        });

    // Every finished result gets a bar, hidden while no plug-in is configured, so a plug-in set
    // up while the result shows brings its button.
    viewContext_.pluginBarFactory = [this](const OrvanePluginExecution& execution) -> std::unique_ptr<QWidget> {
        return std::make_unique<PluginActionBar>(viewContext_, plugins_, execution);
    };

    analytics_->track(AnalyticsEvent::appLaunched(isFirstLaunch_, preferences_.hasCompletedOnboarding()));

    subscriptions_.push_back(preferences_.doubleCopyInterval.sinkRemovingDuplicates(
        [this, watcher = lifetime_.watcher()](double interval) {
            if (watcher.isAlive() && doubleCopyMonitor_) {
                doubleCopyMonitor_->updateConfiguration(DoubleCopyConfiguration(interval, doubleCopyPollingInterval));
            }
        }));
    subscriptions_.push_back(preferences_.sharesAnonymousUsageData.sinkRemovingDuplicates(
        [this, watcher = lifetime_.watcher()](bool shares) {
            if (watcher.isAlive()) {
                analytics_->setEnabled(shares);
            }
        }));
    subscriptions_.push_back(aiConfiguration_.lastChatGPTLoginSuccess.observe(
        [this, watcher = lifetime_.watcher()](const std::optional<ChatGPTLoginSuccess>& success) {
            if (watcher.isAlive() && success) {
                handleChatGPTLoginSuccess(*success);
            }
        }));
}

AppRuntime::~AppRuntime()
{
    // The monitor and the windows call back into the stores: they go first.
    doubleCopyMonitor_.reset();
    settingsWindow_.reset();
    onboardingWindow_.reset();
    subscriptions_.clear();
}

AppCoordinator* AppRuntime::coordinator() const
{
    return coordinatorBox_ ? coordinatorBox_->coordinator() : nullptr;
}

OrvaneInvocationMetadata AppRuntime::invocationMetadata(OrvaneTriggerSource trigger) const
{
    return OrvaneInvocationMetadata{trigger, analyticsInvocationMetadata_.resolvedPresentation()};
}

// Attachment.

void AppRuntime::attach(AppCoordinator& coordinator)
{
    if (doubleCopyMonitor_) {
        return;
    }
    const StartupTrace::Step step("attach");
    coordinatorBox_ = coordinator.box();
    analyticsInvocationMetadata_.setCoordinatorBox(coordinatorBox_);
    AppState& appState = coordinator.appState();

    MainMenuInstaller::installIfNeeded();
    startContentPreparationServices();
    migrateLegacyDefaultHotkeyIfNeeded(appState);

    // The panel is dark and solid at every start, whatever was stored.
    TarrowAppearancePreferences appearance = appState.appearancePreferences();
    appearance.chromePalette = TarrowChromePalette::dark;
    appearance.surfaceStyle = TarrowSurfaceStyle::solid;
    appState.replaceAppearancePreferences(appearance);

    bindPresentationState(coordinator);

    doubleCopyMonitor_ = std::make_unique<PasteboardDoubleCopyMonitor>(
        DoubleCopyConfiguration(preferences_.doubleCopyInterval(), doubleCopyPollingInterval),
        PasteboardDoubleCopyMonitor::Ports{.pasteboard = environment_.pasteboard,
                                           .keyboard = environment_.keyboard,
                                           .applications = environment_.applications,
                                           .clock = environment_.clock,
                                           .makeTimer = environment_.makeTimer},
        false, nullptr, whileAlive(this, lifetime_.watcher(), &AppRuntime::handleDoubleCopy));
    doubleCopyMonitor_->start();

    // The panel shows first; the setup window and the network follow its first frame.
    const auto afterLaunch = [this, watcher = lifetime_.watcher()] {
        if (watcher.isAlive()) {
            finishLaunching();
        }
    };
    if (environment_.afterFirstPanelFrame) {
        environment_.afterFirstPanelFrame(afterLaunch);
    } else {
        afterLaunch();
    }
}

void AppRuntime::finishLaunching()
{
    aiConfiguration_.readStoredCredentialsIfNeeded();
    probeForUpdates(true);
    refreshChatGPTModels();
    showPreferencesResetBanner();
    AppCoordinator* shell = coordinator();
    OnboardingWindowPresenting* onboarding = shell ? prepareOnboardingWindow(shell->appState()) : nullptr;
    if (!preferences_.hasCompletedOnboarding()) {
        if (onboarding) {
            onboarding->show(OnboardingStep::welcome);
        }
        analytics_->track(AnalyticsEvent::onboardingStarted(isFirstLaunch_));
    }
}

void AppRuntime::showPreferencesResetBanner()
{
    AppCoordinator* shell = coordinator();
    if (!environment_.setAsidePreferencesFile || shell == nullptr) {
        return;
    }
    // Showing the panel clears the status, so the banner is raised after it.
    shell->showHome(TarrowExpansionBehavior::userInitiated());
    setStatusMessage(preferencesResetMessage(*environment_.setAsidePreferencesFile));
}

std::string AppRuntime::preferencesResetMessage(const std::filesystem::path& setAside)
{
    return "Your preferences could not be read and were reset. The old file was kept as " + setAside.string() + ".";
}

void AppRuntime::migrateLegacyDefaultHotkeyIfNeeded(AppState& appState)
{
    if (environment_.defaults.boolValue(hotkeyMigrationKey).value_or(false)) {
        return;
    }
    if (isLegacyDefaultHotkey(appState.hotkey())) {
        appState.replaceHotkey(TarrowHotkey::default_());
    }
    environment_.defaults.trySet(hotkeyMigrationKey, UserDefaultsValue{true});
}

void AppRuntime::refreshChatGPTModels()
{
    startDetached([runtime = this, watcher = lifetime_.watcher()] { return runModelRefresh(runtime, watcher); });
}

QCoro::Task<> AppRuntime::runModelRefresh(AppRuntime* runtime, LifetimeGuard::Watcher watcher)
{
    if (!watcher.isAlive()) {
        co_return;
    }
    try {
        QCoro::Task<bool> refresh = runtime->aiConfiguration_.refreshChatGPTModels(CancellationToken());
        const bool refreshed = co_await std::move(refresh);
        if (refreshed && watcher.isAlive()) {
            runtime->preferences_.reconcileChatGPTModelSelection(runtime->aiConfiguration_.chatGPTModels());
        }
    } catch (const std::exception&) {
        // The store reports its own failures.
    }
}

// Copy intake.

bool AppRuntime::activeAIConnectionIsReady()
{
    if (connectionOption(preferences_) == AIConnectionOption::chatGPT) {
        return std::holds_alternative<ChatGPTConnectionState::Connected>(aiConfiguration_.openAIChatGPTConnection().value);
    }
    return aiConfiguration_.configuredTokenProviders().contains(preferences_.provider());
}

bool AppRuntime::activeAIConnectionIsLocked()
{
    return aiConfiguration_.lockedConnections().contains(connectionOption(preferences_));
}

bool AppRuntime::ensureActiveAIConnectionIsReady()
{
    // A key the keyring keeps locked is there: the person is told to unlock it, not sent
    // to set up a key again.
    if (activeAIConnectionIsLocked()) {
        showLockedKeyringBanner();
        return false;
    }
    if (activeAIConnectionIsReady()) {
        return true;
    }
    if (AppCoordinator* shell = coordinator()) {
        if (OnboardingWindowPresenting* onboarding = prepareOnboardingWindow(shell->appState())) {
            onboarding->show(OnboardingStep::ai);
        }
    }
    return false;
}

void AppRuntime::cancelContentPreparation()
{
    contentPreparationCoordinator_.cancel();
    if (std::holds_alternative<OrvaneTriggerPhase::Preparing>(model_->triggerPhase().value)) {
        model_->triggerPhase = OrvaneTriggerPhase{OrvaneTriggerPhase::Idle{}};
    }
}

void AppRuntime::handleDoubleCopy(const DoubleCopyEvent& event)
{
    const auto generation = ++doubleCopyGeneration_;
    const bool wasLocked = activeAIConnectionIsLocked();
    aiConfiguration_.readStoredCredentialsAgainIfFailed();
    if (aiConfiguration_.hasReadStoredCredentials()) {
        respondToDoubleCopy(event);
        return;
    }
    // Until the keyring has answered, a missing key is not known.
    if (wasLocked) {
        showLockedKeyringBanner();
    } else {
        showWaitingForKeyring();
    }
    QCoro::Task<> respond = respondAfterCredentialsRead(this, lifetime_.watcher(), event, generation);
}

QCoro::Task<> AppRuntime::respondAfterCredentialsRead(AppRuntime* runtime, LifetimeGuard::Watcher watcher,
                                                      DoubleCopyEvent event, std::uint64_t generation)
{
    co_await runtime->aiConfiguration_.storedCredentialsRead();
    if (watcher.isAlive() && generation == runtime->doubleCopyGeneration_) {
        runtime->endWaitingForKeyring();
        runtime->respondToDoubleCopy(event);
    }
}

void AppRuntime::showWaitingForKeyring()
{
    AppCoordinator* shell = coordinator();
    if (shell == nullptr || showsWaitingForKeyring_) {
        return;
    }
    showsWaitingForKeyring_ = true;
    shell->appState().showHome();
    model_->beginPreparing(preferences_.defaultAction());
    shell->compactTarrow();
}

void AppRuntime::endWaitingForKeyring()
{
    if (!showsWaitingForKeyring_) {
        return;
    }
    showsWaitingForKeyring_ = false;
    if (std::holds_alternative<OrvaneTriggerPhase::Preparing>(model_->triggerPhase().value)) {
        model_->triggerPhase = OrvaneTriggerPhase{OrvaneTriggerPhase::Idle{}};
        model_->route = OrvaneRoute::history;
    }
}

void AppRuntime::showLockedKeyringBanner()
{
    if (coordinator() == nullptr) {
        return;
    }
    showUnattendedHome();
    setStatusMessage(lockedKeyringMessage);
}

void AppRuntime::respondToDoubleCopy(const DoubleCopyEvent& event)
{
    const auto* text = std::get_if<CopiedPasteboardPayload::Text>(&event.payload.value);
    if (text == nullptr) {
        startPreparation(event);
        return;
    }
    const CopiedContentType type = CopiedContentClassifier::classify(text->text);
    if (type == CopiedContentType::phoneNumber || type == CopiedContentType::email) {
        return;
    }
    const CopyMetadata metadata{.sourceApplication = event.sourceApplication,
                                .contentType = type == CopiedContentType::link ? CopiedContentType::link
                                                                               : CopiedContentType::text};
    if (!ensureActiveAIConnectionIsReady()) {
        return;
    }
    cancelContentPreparation();
    const OrvaneAction action = preferences_.defaultAction();
    const OrvaneInvocationMetadata invocation = invocationMetadata(OrvaneTriggerSource::doubleCopy);
    OrvaneGenerationMetadata generationMetadata = requestFactory_.generationMetadata(action);
    if (AppCoordinator* shell = coordinator()) {
        shell->appState().showHome();
    }
    shouldPresentTriggeredResult_ = true;
    model_->processNew(text->text, metadata, std::move(generationMetadata), invocation);
    if (AppCoordinator* shell = coordinator()) {
        shell->compactTarrow();
    }
}

void AppRuntime::startPreparation(const DoubleCopyEvent& event)
{
    if (!ensureActiveAIConnectionIsReady()) {
        return;
    }
    cancelContentPreparation();
    PreparedContentContext context{.sourceApplication = event.sourceApplication,
                                   .generationMetadata = requestFactory_.generationMetadata(preferences_.defaultAction()),
                                   .invocationMetadata = invocationMetadata(OrvaneTriggerSource::doubleCopy)};
    if (const auto* files = std::get_if<CopiedPasteboardPayload::FileURLs>(&event.payload.value)) {
        contentPreparationCoordinator_.prepareFiles(files->urls, std::move(context));
    } else if (const auto* image = std::get_if<CopiedPasteboardPayload::ImageData>(&event.payload.value)) {
        contentPreparationCoordinator_.prepareImage(image->bytes, image->typeIdentifier, std::move(context));
    }
}

void AppRuntime::startContentPreparationServices()
{
    contentPreparationCoordinator_.onEvent = whileAlive(this, lifetime_.watcher(), &AppRuntime::handlePreparedContentEvent);
    finderServiceCoordinator_.start(
        whileAlive(this, lifetime_.watcher(), &AppRuntime::summarizeFilesFromOutside),
        [resolver = std::make_shared<PasteboardCopySourceResolver>(environment_.applications)] {
            return resolver->frontmostSource();
        },
        whileAlive(this, lifetime_.watcher(), &AppRuntime::showPanelForSecondStart),
        whileAlive(this, lifetime_.watcher(), &AppRuntime::togglePanelFromOutside), lifetime_.watcher());
}

void AppRuntime::showPanelForSecondStart()
{
    if (AppCoordinator* shell = coordinator()) {
        shell->showTarrow(TarrowExpansionBehavior::userInitiated());
    }
}

void AppRuntime::togglePanelFromOutside()
{
    if (AppCoordinator* shell = coordinator()) {
        shell->toggleTarrowAsShortcut();
    }
}

void AppRuntime::summarizeFilesFromOutside(std::vector<std::string> fileURLs, std::optional<CopySourceApplication> source)
{
    cancelContentPreparation();
    PreparedContentContext context{.sourceApplication = std::move(source),
                                   .generationMetadata = requestFactory_.generationMetadata(OrvaneAction::summarize),
                                   .invocationMetadata = invocationMetadata(OrvaneTriggerSource::manual)};
    contentPreparationCoordinator_.prepareFiles(std::move(fileURLs), std::move(context));
}

void AppRuntime::handlePreparedContentEvent(const PreparedContentEvent& event)
{
    if (const auto* preparing = std::get_if<PreparedContentEvent::Preparing>(&event.value)) {
        beginPreparingContent(preparing->context);
    } else if (const auto* ready = std::get_if<PreparedContentEvent::Ready>(&event.value)) {
        presentPreparedContent(ready->content, ready->context);
    } else if (const auto* failed = std::get_if<PreparedContentEvent::Failed>(&event.value)) {
        handlePreparationFailure(failed->message);
    }
}

void AppRuntime::beginPreparingContent(const PreparedContentContext& context)
{
    if (AppCoordinator* shell = coordinator()) {
        shell->appState().showHome();
    }
    shouldPresentTriggeredResult_ = true;
    model_->beginPreparing(context.generationMetadata.promptPreferences.action());
    if (AppCoordinator* shell = coordinator()) {
        shell->compactTarrow();
    }
}

void AppRuntime::presentPreparedContent(const PreparedContent& content, const PreparedContentContext& context)
{
    const bool shouldPresent = shouldPresentTriggeredResult_;
    if (AppCoordinator* shell = coordinator()) {
        shell->appState().showHome();
    }
    shouldPresentTriggeredResult_ = shouldPresent;
    model_->processNew(content.text,
                       CopyMetadata{.sourceApplication = context.sourceApplication, .contentType = content.contentType},
                       context.generationMetadata, context.invocationMetadata);
    if (AppCoordinator* shell = coordinator()) {
        shell->compactTarrow();
        if (!content.skippedFileNames.empty()) {
            shell->appState().setErrorMessage(skippedFilesMessage(content.skippedFileNames));
        }
    }
}

void AppRuntime::handlePreparationFailure(const std::string& message)
{
    const bool shouldPresent = shouldPresentTriggeredResult_;
    if (std::holds_alternative<OrvaneTriggerPhase::Preparing>(model_->triggerPhase().value)) {
        model_->triggerPhase = OrvaneTriggerPhase{OrvaneTriggerPhase::Idle{}};
    }
    model_->route = OrvaneRoute::history;
    if (shouldPresent) {
        showUnattendedHome();
    }
    setStatusMessage(message);
}

void AppRuntime::setStatusMessage(std::optional<std::string> message)
{
    if (AppCoordinator* shell = coordinator()) {
        shell->appState().setErrorMessage(std::move(message));
    }
}

std::string AppRuntime::skippedFilesMessage(const std::vector<std::string>& names)
{
    std::string message = "Skipped unreadable files: ";
    const std::size_t shown = std::min<std::size_t>(names.size(), 3);
    for (std::size_t index = 0; index < shown; ++index) {
        message += (index == 0 ? "" : ", ") + names[index];
    }
    if (names.size() > shown) {
        return message + ", and " + std::to_string(names.size() - shown) + " more.";
    }
    return message + ".";
}

// Presentation.

void AppRuntime::probeForUpdates(bool force)
{
    updates_->service().probeIfStale(environment_.now(), force);
}

void AppRuntime::bindPresentationState(AppCoordinator& coordinator)
{
    subscriptions_.push_back(environment_.activation.observeBecameActive([this, watcher = lifetime_.watcher()] {
        if (watcher.isAlive()) {
            probeForUpdates(false);
        }
    }));
    subscriptions_.push_back(model_->triggerPhase.sinkRemovingDuplicates(
        [this, watcher = lifetime_.watcher()](const OrvaneTriggerPhase& phase) {
            if (!watcher.isAlive() || !shouldPresentTriggeredResult_) {
                return;
            }
            if (std::holds_alternative<OrvaneTriggerPhase::Result>(phase.value)
                || std::holds_alternative<OrvaneTriggerPhase::Failure>(phase.value)) {
                shouldPresentTriggeredResult_ = false;
                showUnattendedHome();
            } else if (std::holds_alternative<OrvaneTriggerPhase::Idle>(phase.value)) {
                shouldPresentTriggeredResult_ = false;
            }
        }));
    subscriptions_.push_back(coordinator.tarrowStateChanges().sinkRemovingDuplicates(
        [this, watcher = lifetime_.watcher(), surface = &coordinator.surface()](TarrowState state) {
            if (!watcher.isAlive()) {
                return;
            }
            if (state == TarrowState::expanded) {
                probeForUpdates(false);
                return;
            }
            // Collapsing the open panel for the next result passes through hidden: only a hide
            // that the panel stays in keeps the result from opening it.
            if (state != TarrowState::hidden || surface->isPassingThroughHidden()) {
                return;
            }
            const auto& phase = model_->triggerPhase().value;
            if (std::holds_alternative<OrvaneTriggerPhase::Preparing>(phase)
                || std::holds_alternative<OrvaneTriggerPhase::Processing>(phase)) {
                shouldPresentTriggeredResult_ = false;
            }
        }));
    subscriptions_.push_back(model_->historyPersistenceNotice.observe(
        [box = coordinatorBox_](const std::optional<std::string>& notice) {
            AppCoordinator* shell = box->coordinator();
            if (shell && notice) {
                shell->appState().setErrorMessage(*notice);
            }
        }));
    subscriptions_.push_back(
        model_->cutShortAnswerNotice.observe([box = coordinatorBox_](const std::optional<std::string>& notice) {
            AppCoordinator* shell = box->coordinator();
            if (shell && notice) {
                shell->appState().showStatus(*notice, TarrowStatusSeverity::warning);
            }
        }));
    subscriptions_.push_back(plugins_.automaticSaveFailureMessage.sink(
        [box = coordinatorBox_](const std::optional<std::string>& message) {
            AppCoordinator* shell = box->coordinator();
            if (shell && message) {
                shell->appState().setErrorMessage("Automatic save failed:\n" + *message);
            }
        }));
}

void AppRuntime::showUnattendedHome()
{
    AppCoordinator* shell = coordinator();
    if (shell == nullptr) {
        return;
    }
    // The home switch clears the status; a notice raised while the result was made (skipped
    // files, a history problem) would otherwise vanish unseen as the panel opens.
    const std::optional<TarrowStatus> status = shell->appState().status();
    if (preferences_.automaticallyClosesUnattendedResults()) {
        const double seconds = std::round(preferences_.unattendedResultTimeout());
        shell->showHome(TarrowExpansionBehavior::unattended(secondsDuration(seconds)));
    } else {
        shell->showHome(TarrowExpansionBehavior::userInitiated());
    }
    if (status) {
        shell->appState().status = status;
    }
}

SettingsWindowPresenting* AppRuntime::prepareSettingsWindow(AppState& appState)
{
    aiConfiguration_.readStoredCredentialsIfNeeded();
    if (!settingsWindow_ && environment_.makeSettingsWindow) {
        settingsWindow_ = environment_.makeSettingsWindow(*this, appState);
    }
    return settingsWindow_.get();
}

OnboardingWindowPresenting* AppRuntime::prepareOnboardingWindow(AppState& appState)
{
    aiConfiguration_.readStoredCredentialsIfNeeded();
    if (!onboardingWindow_ && environment_.makeOnboardingWindow) {
        const StartupTrace::Step step("setup window");
        onboardingWindow_ = environment_.makeOnboardingWindow(*this, appState);
    }
    return onboardingWindow_.get();
}

void AppRuntime::showSettings()
{
    AppCoordinator* shell = coordinator();
    if (shell == nullptr) {
        return;
    }
    SettingsWindowPresenting* settings = prepareSettingsWindow(shell->appState());
    if (settings == nullptr || !settings->isWindowVisible()) {
        analytics_->track(AnalyticsEvent::settingsOpened());
    }
    if (settings) {
        foregroundSurfaces_.present(ForegroundSurfaceActivationController::Surface::settings);
        settings->bringForward();
    }
    shell->hideTarrow();
}

void AppRuntime::setKeepTarrowOpen(bool keepOpen)
{
    if (AppCoordinator* shell = coordinator()) {
        shell->setKeepTarrowOpen(keepOpen);
    }
}

void AppRuntime::showOnboardingFromSettings()
{
    if (settingsWindow_) {
        settingsWindow_->close();
    }
    if (AppCoordinator* shell = coordinator()) {
        analytics_->track(AnalyticsEvent::onboardingRestarted());
        if (OnboardingWindowPresenting* onboarding = prepareOnboardingWindow(shell->appState())) {
            onboarding->show(OnboardingStep::welcome);
        }
    }
}

void AppRuntime::trackOnboardingCompleted()
{
    const OrvaneAction action = preferences_.defaultAction();
    const OrvaneGenerationMetadata metadata = requestFactory_.generationMetadata(action);
    analytics_->track(
        AnalyticsEvent::onboardingCompleted(metadata.providerIdentifier, metadata.authMethodIdentifier, action));
}

void AppRuntime::resetAllSettings()
{
    if (AppCoordinator* shell = coordinator()) {
        shell->resetAllSettingsToDefaults();
    }
    handleSettingsReset();
}

void AppRuntime::handleSettingsReset()
{
    if (AppCoordinator* shell = coordinator()) {
        AppState& appState = shell->appState();
        TarrowAppearancePreferences appearance = appState.appearancePreferences();
        appearance.chromePalette = TarrowChromePalette::dark;
        appearance.surfaceStyle = TarrowSurfaceStyle::solid;
        appState.replaceAppearancePreferences(appearance);
    }
    preferences_.resetProductSettings();
    plugins_.automaticSaveCoordinator().cancelPending();
    for (OrvanePluginModule* plugin : plugins_.plugins()) {
        plugin->setAutomaticallySavesResults(false);
    }
    launchAtLogin_.setEnabled(false);
}

void AppRuntime::handleChatGPTLoginSuccess(const ChatGPTLoginSuccess& success)
{
    refreshChatGPTModels();
    switch (success.source) {
    case ChatGPTLoginSource::settings:
        if (settingsWindow_ && settingsWindow_->isWindowVisible()) {
            foregroundSurfaces_.present(ForegroundSurfaceActivationController::Surface::settings);
            settingsWindow_->bringForward();
        } else {
            showSettings();
        }
        break;
    case ChatGPTLoginSource::onboarding:
        if (onboardingWindow_) {
            onboardingWindow_->raiseAfterSignIn();
        }
        break;
    }
}
