/*
 * Turns double copies and files from outside into generations in the model, and shows their
 * progress and failures in the panel. A double copy enters handleDoubleCopy(), which holds it back
 * until the stored credentials are read, and goes on to respondToDoubleCopy(): text goes straight
 * to the model, while files and images pass through the content preparation and come back as
 * events. Those events take the model's trigger phase to Preparing, and then on to a generation or
 * back to Idle. startServices() and startMonitoring() install the callbacks, which check the
 * runtime's lifetime on each call.
 */
#include "App/DoubleCopyIntakeController.h"

#include "App/AnalyticsInvocationMetadataResolver.h"
#include "App/AppRuntimeEnvironment.h"
#include "App/AppWindowsController.h"
#include "App/AttachedShell.h"
#include "App/ContentPreparationCoordinator.h"
#include "App/FinderServiceCoordinator.h"
#include "App/ResultPresentationController.h"
#include "Services/AIConnectionOptionSelection.h"
#include "Services/FileURLPath.h"
#include "DoubleCopyKit/CopiedContentClassifier.h"
#include "DoubleCopyKit/PasteboardCopySourceResolver.h"
#include "DoubleCopyKit/PasteboardDoubleCopyMonitor.h"
#include "Services/AIConfigurationStore.h"
#include "Services/AppPreferencesStore.h"
#include "Services/FileContentPreparationError.h"
#include "Services/ImagePayloadPreparationError.h"
#include "Services/ImagePayloadPreprocessor.h"
#include "Services/OrvaneAppModel.h"
#include "Services/OrvaneRequestFactory.h"
#include "Services/PreparedContentLimits.h"
#include "TarrowKit/App/AppCoordinator.h"
#include "TarrowKit/App/AppState.h"

namespace {

// Used for the first configuration and for each later update, so a changed threshold leaves the
// polling rate as it is.
constexpr double doubleCopyPollingInterval = 0.05;

// `method` of `intake`, while the runtime lives.
template <typename... Arguments>
auto whileAlive(DoubleCopyIntakeController* intake, LifetimeGuard::Watcher watcher,
                void (DoubleCopyIntakeController::*method)(Arguments...))
{
    // The pointer to the intake is a plain one, so the watcher is asked at each call and not just
    // when the callback is made.
    return [intake, watcher = std::move(watcher), method](auto&&... arguments) {
        if (watcher.isAlive()) {
            (intake->*method)(std::forward<decltype(arguments)>(arguments)...);
        }
    };
}

} // namespace

// The offer is built from parts_, not from the moved-from parameter, which works because parts_ is
// declared before filesOffer_ and so is initialized first.
DoubleCopyIntakeController::DoubleCopyIntakeController(Parts parts)
    : parts_(std::move(parts)),
      filesOffer_(parts_.shell,
                  whileAlive(this, parts_.lifetime.watcher(), &DoubleCopyIntakeController::summarizeFilesFromOutside))
{
}

// Defaulted here and not in the header, where PasteboardDoubleCopyMonitor is only declared: the
// unique_ptr needs the full type to delete it.
DoubleCopyIntakeController::~DoubleCopyIntakeController() = default;

OrvaneInvocationMetadata DoubleCopyIntakeController::invocationMetadata(OrvaneTriggerSource trigger) const
{
    return OrvaneInvocationMetadata{trigger, parts_.invocationMetadata.resolvedPresentation()};
}

void DoubleCopyIntakeController::startServices()
{
    const LifetimeGuard& lifetime = parts_.lifetime;
    // Set before the finder service starts: files it hands over can begin a preparation, whose
    // Preparing event is sent at once and would be lost without a handler.
    parts_.contentPreparation.onEvent =
        whileAlive(this, lifetime.watcher(), &DoubleCopyIntakeController::handlePreparedContentEvent);
    parts_.finderService.start(
        whileAlive(this, lifetime.watcher(), &DoubleCopyIntakeController::takeFilesFromOutside),
        [resolver = std::make_shared<PasteboardCopySourceResolver>(parts_.environment.applications)] {
            return resolver->frontmostSource();
        },
        whileAlive(this, lifetime.watcher(), &DoubleCopyIntakeController::showPanelForSecondStart),
        whileAlive(this, lifetime.watcher(), &DoubleCopyIntakeController::togglePanelFromOutside), lifetime.watcher());
}

void DoubleCopyIntakeController::startMonitoring()
{
    const AppRuntimeEnvironment& environment = parts_.environment;
    doubleCopyMonitor_ = std::make_unique<PasteboardDoubleCopyMonitor>(
        DoubleCopyConfiguration(parts_.preferences.doubleCopyInterval(), doubleCopyPollingInterval),
        PasteboardDoubleCopyMonitor::Ports{.pasteboard = environment.pasteboard,
                                           .keyboard = environment.keyboard,
                                           .applications = environment.applications,
                                           .clock = environment.clock,
                                           .makeTimer = environment.makeTimer},
        false, nullptr, whileAlive(this, parts_.lifetime.watcher(), &DoubleCopyIntakeController::handleDoubleCopy));
    doubleCopyMonitor_->start();
}

void DoubleCopyIntakeController::updateDoubleCopyInterval(double interval)
{
    // Before monitoring starts there is nothing to update, as startMonitoring() reads the interval
    // from the preferences itself.
    if (doubleCopyMonitor_) {
        doubleCopyMonitor_->updateConfiguration(DoubleCopyConfiguration(interval, doubleCopyPollingInterval));
    }
}

bool DoubleCopyIntakeController::activeAIConnectionIsReady()
{
    // A ChatGPT connection is judged by its sign-in state alone; the other options need a key for
    // exactly the provider chosen in the preferences, so a key saved for another provider does not
    // count.
    if (connectionOption(parts_.preferences) == AIConnectionOption::chatGPT) {
        return std::holds_alternative<ChatGPTConnectionState::Connected>(
            parts_.aiConfiguration.openAIChatGPTConnection().value);
    }
    return parts_.aiConfiguration.configuredTokenProviders().contains(parts_.preferences.provider());
}

bool DoubleCopyIntakeController::activeAIConnectionIsLocked()
{
    return parts_.aiConfiguration.lockedConnections().contains(connectionOption(parts_.preferences));
}

bool DoubleCopyIntakeController::ensureActiveAIConnectionIsReady()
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
    // The answer is false whether or not the setup window can be shown; without a shell the
    // caller's work is dropped with no window.
    if (AppCoordinator* shell = parts_.shell.coordinator()) {
        if (OnboardingWindowPresenting* onboarding = parts_.windows.prepareOnboardingWindow(shell->appState())) {
            onboarding->show(OnboardingStep::ai);
        }
    }
    return false;
}

void DoubleCopyIntakeController::cancelContentPreparation()
{
    parts_.contentPreparation.cancel();
    // A cancelled preparation sends no event, so the phase has to be reset here or the panel would
    // go on showing work. Other phases are left alone, since they do not belong to a preparation.
    if (std::holds_alternative<OrvaneTriggerPhase::Preparing>(parts_.model.triggerPhase().value)) {
        parts_.model.triggerPhase = OrvaneTriggerPhase{OrvaneTriggerPhase::Idle{}};
    }
}

void DoubleCopyIntakeController::handleDoubleCopy(const DoubleCopyEvent& event)
{
    filesOffer_.drop();
    // Counted for each double copy, also one answered at once, so that an older waiting copy gives
    // way. With copy 1 waiting as generation 1, a second copy raises the counter to 2; when the
    // read ends, 1 no longer matches and only the second goes on.
    const auto generation = ++doubleCopyGeneration_;
    // Asked before the retry, since a new read may change the answer; it picks between the banner
    // and the working panel below.
    const bool wasLocked = activeAIConnectionIsLocked();
    parts_.aiConfiguration.readStoredCredentialsAgainIfFailed();
    if (parts_.aiConfiguration.hasReadStoredCredentials()) {
        respondToDoubleCopy(event);
        return;
    }
    // Until the keyring has answered, a missing key is not known.
    if (wasLocked) {
        showLockedKeyringBanner();
    } else {
        showWaitingForKeyring();
    }
    // QCoro starts the coroutine at once and lets it run on after this Task object is gone, so it
    // needs no owner. It checks for itself whether its result is still wanted.
    QCoro::Task<> respond = respondAfterCredentialsRead(this, parts_.lifetime.watcher(), event, generation);
}

// The event is taken by value, because the caller's reference may be gone when the coroutine
// resumes.
QCoro::Task<> DoubleCopyIntakeController::respondAfterCredentialsRead(DoubleCopyIntakeController* intake,
                                                                      LifetimeGuard::Watcher watcher,
                                                                      DoubleCopyEvent event, std::uint64_t generation)
{
    co_await intake->parts_.aiConfiguration.storedCredentialsRead();
    // The order matters: the generation is read through the intake, which may be touched only once
    // the watcher has answered.
    if (watcher.isAlive() && generation == intake->doubleCopyGeneration_) {
        // Ended before responding, because the response may return without starting anything, for
        // a copied phone number for example, and would leave the panel showing work.
        intake->endWaitingForKeyring();
        intake->respondToDoubleCopy(event);
    }
}

void DoubleCopyIntakeController::showWaitingForKeyring()
{
    AppCoordinator* shell = parts_.shell.coordinator();
    // Several copies can wait during one read; the first puts up the working panel and later ones
    // leave it as it is.
    if (shell == nullptr || showsWaitingForKeyring_) {
        return;
    }
    showsWaitingForKeyring_ = true;
    shell->appState().showHome();
    parts_.model.beginPreparing(parts_.preferences.defaultAction());
    shell->compactTarrow();
}

void DoubleCopyIntakeController::endWaitingForKeyring()
{
    if (!showsWaitingForKeyring_) {
        return;
    }
    showsWaitingForKeyring_ = false;
    // Something else may have moved the phase on during the wait; then only the flag is cleared
    // and the phase and route stay.
    if (std::holds_alternative<OrvaneTriggerPhase::Preparing>(parts_.model.triggerPhase().value)) {
        parts_.model.triggerPhase = OrvaneTriggerPhase{OrvaneTriggerPhase::Idle{}};
        parts_.model.route = OrvaneRoute::history;
    }
}

void DoubleCopyIntakeController::showLockedKeyringBanner()
{
    if (parts_.shell.coordinator() == nullptr) {
        return;
    }
    parts_.presentation.showUnattendedHome();
    parts_.presentation.setStatusMessage(lockedKeyringMessage);
}

void DoubleCopyIntakeController::respondToDoubleCopy(const DoubleCopyEvent& event)
{
    const auto* text = std::get_if<CopiedPasteboardPayload::Text>(&event.payload.value);
    if (text == nullptr) {
        startPreparation(event);
        return;
    }
    // Checked before classification and before the connection, so an oversized text is reported
    // even when no connection is usable.
    if (text->tooLarge) {
        reportTooLargeCopy(event, textTooLargeMessage);
        return;
    }
    const CopiedContentType type = CopiedContentClassifier::classify(text->text);
    // Ignored without a message, and before the connection check, so that copying a phone number
    // does not open the setup window.
    if (type == CopiedContentType::phoneNumber || type == CopiedContentType::email) {
        return;
    }
    // Links keep their own type; whatever else the classifier answers is recorded as plain text.
    const CopyMetadata metadata{.sourceApplication = event.sourceApplication,
                                .contentType = type == CopiedContentType::link ? CopiedContentType::link
                                                                               : CopiedContentType::text};
    if (!ensureActiveAIConnectionIsReady()) {
        return;
    }
    // Cancelled only after the checks, so a copy ignored for its type or stopped by the connection
    // leaves a running preparation alone.
    cancelContentPreparation();
    const OrvaneAction action = parts_.preferences.defaultAction();
    const OrvaneInvocationMetadata invocation = invocationMetadata(OrvaneTriggerSource::doubleCopy);
    OrvaneGenerationMetadata generationMetadata = parts_.requestFactory.generationMetadata(action);
    if (AppCoordinator* shell = parts_.shell.coordinator()) {
        shell->appState().showHome();
    }
    parts_.presentation.setShouldPresentTriggeredResult(true);
    parts_.model.processNew(text->text, metadata, std::move(generationMetadata), invocation);
    // The shell is asked for again instead of keeping the earlier pointer, as the hold on it is
    // weak.
    if (AppCoordinator* shell = parts_.shell.coordinator()) {
        shell->compactTarrow();
    }
}

void DoubleCopyIntakeController::startPreparation(const DoubleCopyEvent& event)
{
    if (!ensureActiveAIConnectionIsReady()) {
        return;
    }
    cancelContentPreparation();
    // Fixes the action and metadata at the moment of the copy; they travel with the preparation,
    // so a preference changed meanwhile does not affect its result.
    PreparedContentContext context{.sourceApplication = event.sourceApplication,
                                   .generationMetadata =
                                       parts_.requestFactory.generationMetadata(parts_.preferences.defaultAction()),
                                   .invocationMetadata = invocationMetadata(OrvaneTriggerSource::doubleCopy)};
    if (const auto* files = std::get_if<CopiedPasteboardPayload::FileURLs>(&event.payload.value)) {
        parts_.contentPreparation.prepareFiles(files->urls, std::move(context));
    } else if (const auto* image = std::get_if<CopiedPasteboardPayload::ImageData>(&event.payload.value)) {
        // Images are measured after the connection check, unlike text. The context built above is
        // then dropped, as reportTooLargeCopy() builds its own.
        if (image->tooLarge) {
            reportTooLargeCopy(event, ImagePayloadPreparationError::inputTooLarge(
                                          ImagePayloadPreprocessor::standard().maximumInputBytes())
                                          .description());
            return;
        }
        parts_.contentPreparation.prepareImage(image->bytes, image->typeIdentifier, std::move(context));
    }
}

void DoubleCopyIntakeController::reportTooLargeCopy(const DoubleCopyEvent& event, const std::string& message)
{
    cancelContentPreparation();
    // Entering the preparing state first sets the flag to present the result. Without it, a flag
    // left false by earlier work would keep handlePreparationFailure() from showing the panel.
    beginPreparingContent(PreparedContentContext{
        .sourceApplication = event.sourceApplication,
        .generationMetadata = parts_.requestFactory.generationMetadata(parts_.preferences.defaultAction()),
        .invocationMetadata = invocationMetadata(OrvaneTriggerSource::doubleCopy)});
    handlePreparationFailure(message);
}

void DoubleCopyIntakeController::showPanelForSecondStart()
{
    if (AppCoordinator* shell = parts_.shell.coordinator()) {
        shell->showTarrow(TarrowExpansionBehavior::userInitiated(), AppCoordinator::Keyboard::takenByThePanel);
    }
}

void DoubleCopyIntakeController::togglePanelFromOutside()
{
    if (AppCoordinator* shell = parts_.shell.coordinator()) {
        shell->toggleTarrowAsShortcut();
    }
}

void DoubleCopyIntakeController::takeFilesFromOutside(std::vector<std::string> fileURLs,
                                                      std::optional<CopySourceApplication> source,
                                                      OrvaneServiceProvider::HandOver handOver)
{
    // Exactly PreparedContentLimits::files files are still offered; one more is refused. Files
    // sent for summarizing skip this check and go on to the preparation.
    if (handOver == OrvaneServiceProvider::HandOver::offered && std::ssize(fileURLs) > PreparedContentLimits::files) {
        // An offer the button could not carry out: refused now, with the words a request to
        // summarize them gets, and nothing is read.
        filesOffer_.drop();
        cancelContentPreparation();
        beginPreparingContent(PreparedContentContext{
            .sourceApplication = std::move(source),
            .generationMetadata = parts_.requestFactory.generationMetadata(OrvaneAction::summarize),
            .invocationMetadata = invocationMetadata(OrvaneTriggerSource::manual)});
        handlePreparationFailure(FileContentPreparationError::tooManyFiles(PreparedContentLimits::files).description());
    } else if (handOver == OrvaneServiceProvider::HandOver::offered) {
        // An offer leaves a running preparation alone; that one is cancelled only when the offer
        // is accepted and summarizeFilesFromOutside() runs.
        filesOffer_.offer(std::move(fileURLs), std::move(source));
    } else {
        filesOffer_.drop();
        summarizeFilesFromOutside(std::move(fileURLs), std::move(source));
    }
}

void DoubleCopyIntakeController::summarizeFilesFromOutside(std::vector<std::string> fileURLs,
                                                           std::optional<CopySourceApplication> source)
{
    cancelContentPreparation();
    // The action is summarize whatever the default action in the preferences is.
    PreparedContentContext context{.sourceApplication = std::move(source),
                                   .generationMetadata =
                                       parts_.requestFactory.generationMetadata(OrvaneAction::summarize),
                                   .invocationMetadata = invocationMetadata(OrvaneTriggerSource::manual)};
    parts_.contentPreparation.prepareFiles(std::move(fileURLs), std::move(context));
}

void DoubleCopyIntakeController::handlePreparedContentEvent(const PreparedContentEvent& event)
{
    // Preparing arrives while prepareFiles() or prepareImage() is still running, the other two on
    // a later turn of the event loop.
    if (const auto* preparing = std::get_if<PreparedContentEvent::Preparing>(&event.value)) {
        beginPreparingContent(preparing->context);
    } else if (const auto* ready = std::get_if<PreparedContentEvent::Ready>(&event.value)) {
        presentPreparedContent(ready->content, ready->context);
    } else if (const auto* failed = std::get_if<PreparedContentEvent::Failed>(&event.value)) {
        handlePreparationFailure(failed->message);
    }
}

void DoubleCopyIntakeController::beginPreparingContent(const PreparedContentContext& context)
{
    if (AppCoordinator* shell = parts_.shell.coordinator()) {
        shell->appState().showHome();
    }
    // Set after showHome(), so that the flag is true whatever that call does to it.
    parts_.presentation.setShouldPresentTriggeredResult(true);
    // Taken from the context and not from the preferences, since files from outside are summarized
    // even when another action is the default.
    parts_.model.beginPreparing(context.generationMetadata.promptPreferences.action());
    if (AppCoordinator* shell = parts_.shell.coordinator()) {
        shell->compactTarrow();
    }
}

void DoubleCopyIntakeController::presentPreparedContent(const PreparedContent& content,
                                                        const PreparedContentContext& context)
{
    // Read before showHome() and written back after it, so the choice that stood when the content
    // became ready is the one the generation sees.
    const bool shouldPresent = parts_.presentation.shouldPresentTriggeredResult();
    if (AppCoordinator* shell = parts_.shell.coordinator()) {
        shell->appState().showHome();
    }
    parts_.presentation.setShouldPresentTriggeredResult(shouldPresent);
    const CopyMetadata metadata{.sourceApplication = context.sourceApplication, .contentType = content.contentType};
    parts_.model.processNew(content.text, metadata, context.generationMetadata, context.invocationMetadata);
    if (AppCoordinator* shell = parts_.shell.coordinator()) {
        shell->compactTarrow();
        // The files that could be read are processed all the same; the others are only named in
        // the message.
        if (!content.skippedFileNames.empty()) {
            shell->appState().setErrorMessage(skippedFilesMessage(content.skippedFileNames));
        }
    }
}

void DoubleCopyIntakeController::handlePreparationFailure(const std::string& message)
{
    // Read before the phase and the route change, so that nothing those changes set off can alter
    // the decision.
    const bool shouldPresent = parts_.presentation.shouldPresentTriggeredResult();
    if (std::holds_alternative<OrvaneTriggerPhase::Preparing>(parts_.model.triggerPhase().value)) {
        parts_.model.triggerPhase = OrvaneTriggerPhase{OrvaneTriggerPhase::Idle{}};
    }
    parts_.model.route = OrvaneRoute::history;
    if (shouldPresent) {
        parts_.presentation.showUnattendedHome();
    }
    // Set after the home view is shown, as in showLockedKeyringBanner(), and also when the panel
    // is not brought up.
    parts_.presentation.setStatusMessage(message);
}

std::string DoubleCopyIntakeController::skippedFilesMessage(const std::vector<std::string>& names)
{
    std::string message = "Skipped unreadable files: ";
    // At most three names are listed. Five names a to e give "a, b, c, and 2 more.", while two
    // give "a, b." An empty list would leave the sentence without a name, so
    // presentPreparedContent() checks for that before calling.
    const std::size_t shown = std::min<std::size_t>(names.size(), 3);
    for (std::size_t index = 0; index < shown; ++index) {
        message += (index == 0 ? "" : ", ") + shownFileName(names[index]);
    }
    if (names.size() > shown) {
        return message + ", and " + std::to_string(names.size() - shown) + " more.";
    }
    return message + ".";
}
