#pragma once

#include "App/HandedOverFilesOffer.h"
#include "App/OrvaneServiceProvider.h"
#include "Domain/OrvaneInvocationMetadata.h"
#include "Domain/PreparedContentEvent.h"
#include "DoubleCopyKit/CopySourceApplication.h"
#include "DoubleCopyKit/DoubleCopyEvent.h"
#include "Support/LifetimeGuard.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AIConfigurationStore;
class AnalyticsInvocationMetadataResolver;
class AppPreferencesStore;
class AppWindowsController;
class AttachedShell;
class ContentPreparationCoordinator;
class FinderServiceCoordinator;
class OrvaneAppModel;
class OrvaneRequestFactory;
class PasteboardDoubleCopyMonitor;
class ResultPresentationController;
struct AppRuntimeEnvironment;

// What comes in: double copies of text (classified, started with the panel compact), of files and
// images (prepared first), files from outside (offered in the panel when a desktop entry handed
// them over, summarized at once when a per-file action sent them) and a second start's or
// `--toggle-panel`'s request for the panel. A copy is started only on a usable connection: while
// the stored credentials are being read, it waits for the read (only the latest waiting copy goes
// on) and the compact panel shows that it works; a read that failed is tried again first, which
// asks again to unlock a locked keyring. Main thread only; what it hands out holds the runtime
// weakly.
class DoubleCopyIntakeController {
public:
    static constexpr const char* lockedKeyringMessage = "The keyring is locked. Unlock it to use your saved key.";
    // A copied text larger than the clipboard reads (64 MiB) is not sent.
    static constexpr const char* textTooLargeMessage = "The copied text is larger than 64 MB.";

    struct Parts {
        AttachedShell& shell;
        // The clipboard, keyboard, applications, clock and timers the copy monitor watches.
        const AppRuntimeEnvironment& environment;
        AppPreferencesStore& preferences;
        AIConfigurationStore& aiConfiguration;
        OrvaneAppModel& model;
        const OrvaneRequestFactory& requestFactory;
        const AnalyticsInvocationMetadataResolver& invocationMetadata;
        ContentPreparationCoordinator& contentPreparation;
        FinderServiceCoordinator& finderService;
        ResultPresentationController& presentation;
        AppWindowsController& windows;
        // The runtime's: callbacks do nothing once it is gone.
        const LifetimeGuard& lifetime;
    };

    explicit DoubleCopyIntakeController(Parts parts);
    ~DoubleCopyIntakeController();
    DoubleCopyIntakeController(const DoubleCopyIntakeController&) = delete;
    DoubleCopyIntakeController& operator=(const DoubleCopyIntakeController&) = delete;

    // Once, at attachment: prepared content and files and requests sent from outside arrive.
    void startServices();
    // Once, at attachment, after the presentation is bound: double copies arrive.
    void startMonitoring();
    PasteboardDoubleCopyMonitor* doubleCopyMonitor() const { return doubleCopyMonitor_.get(); }
    // The double-copy threshold changed; nothing before monitoring starts.
    void updateDoubleCopyInterval(double interval);

    void handleDoubleCopy(const DoubleCopyEvent& event);
    // Whether the chosen connection can generate now: a ChatGPT account signed in, else a key
    // saved for the chosen provider (not checked with the provider), as last read.
    bool activeAIConnectionIsReady();
    // Whether the chosen connection's stored key or sign-in is in a locked keyring.
    bool activeAIConnectionIsLocked();
    // The same; when not ready the setup window opens at its AI step, and when its credential
    // is locked the panel's banner says so instead.
    bool ensureActiveAIConnectionIsReady();
    // Stops the running preparation; a preparing phase it leaves becomes idle.
    void cancelContentPreparation();
    void handlePreparedContentEvent(const PreparedContentEvent& event);
    // Files from the file manager: offered in the panel, or summarized at once when sent.
    void takeFilesFromOutside(std::vector<std::string> fileURLs, std::optional<CopySourceApplication> source,
                              OrvaneServiceProvider::HandOver handOver);
    // Files sent from the file manager, or offered ones the person chose to summarize: started
    // by hand, whatever the connection (a missing one fails in the generation).
    void summarizeFilesFromOutside(std::vector<std::string> fileURLs, std::optional<CopySourceApplication> source);
    const HandedOverFilesOffer& filesOffer() const { return filesOffer_; }
    // A second start of the program: the panel shows as the tray's "Show" shows it.
    void showPanelForSecondStart();
    // `orvane --toggle-panel`: what a press of the global shortcut does.
    void togglePanelFromOutside();
    OrvaneInvocationMetadata invocationMetadata(OrvaneTriggerSource trigger) const;
    // "Skipped unreadable files: a, b, c, and 2 more.", each name as the panel shows a file name.
    static std::string skippedFilesMessage(const std::vector<std::string>& names);

private:
    void respondToDoubleCopy(const DoubleCopyEvent& event);
    static QCoro::Task<> respondAfterCredentialsRead(DoubleCopyIntakeController* intake, LifetimeGuard::Watcher watcher,
                                                     DoubleCopyEvent event, std::uint64_t generation);
    void startPreparation(const DoubleCopyEvent& event);
    // A copy larger than the clipboard reads fails as its preparation would, with `message`.
    void reportTooLargeCopy(const DoubleCopyEvent& event, const std::string& message);
    void beginPreparingContent(const PreparedContentContext& context);
    void presentPreparedContent(const PreparedContent& content, const PreparedContentContext& context);
    void handlePreparationFailure(const std::string& message);
    void showLockedKeyringBanner();
    void showWaitingForKeyring();
    void endWaitingForKeyring();

    Parts parts_;
    HandedOverFilesOffer filesOffer_;
    std::unique_ptr<PasteboardDoubleCopyMonitor> doubleCopyMonitor_;
    // Tells the latest double copy from earlier ones still waiting for the keyring.
    std::uint64_t doubleCopyGeneration_ = 0;
    // The compact panel shows a copy waiting for the keyring as work under way.
    bool showsWaitingForKeyring_ = false;
};
