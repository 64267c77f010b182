#pragma once

#include "DoubleCopyKit/ActivityCopyBound.h"
#include "DoubleCopyKit/ConcealedCopyMarker.h"
#include "DoubleCopyKit/CopyReoffers.h"
#include "DoubleCopyKit/DesktopApplications.h"
#include "DoubleCopyKit/DoubleCopyConfiguration.h"
#include "DoubleCopyKit/DoubleCopyDetector.h"
#include "DoubleCopyKit/DoubleCopyDiagnosticEvent.h"
#include "DoubleCopyKit/DoubleCopyEvent.h"
#include "DoubleCopyKit/KeyboardState.h"
#include "DoubleCopyKit/Pasteboard.h"
#include "DoubleCopyKit/PasteboardCopySourceResolver.h"
#include "DoubleCopyKit/RepeatingTimer.h"
#include "Support/Clock.h"
#include "Support/LifetimeGuard.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>

// Watches one clipboard for the person's double copy. On each poll tick after the
// change count moved, it hands the detector every publication it has not observed yet,
// in order, each with the time the clipboard announced it: it reads the publication
// (a password manager's secret marker first, then payload and source application) without
// blocking, and samples the keyboard both when the change is announced and at the tick,
// counting the copy shortcut when either shows it, or when the keyboard's record of
// Control's changes shows it down when the owner copied or let go just before the
// announcement. On a trigger it calls `onTrigger`, and once a publication is observed the
// clipboard may let go of its bytes. Reads never overlap: a tick that comes while they run
// is skipped, and the ticks ask for another when a newer publication came meanwhile. A
// publication that was replaced before any of its content could be read is not observed. A
// copy a password manager marks as secret (whatever the marker's value), or that the
// clipboard concealed as such a copy offered again, counts as not made with the shortcut,
// so it never triggers; its content is never asked for.
//
// Where the clipboard names no owners (Wayland), publications that follow one another by
// less than the polling interval are observed as one, once the last of them is a polling
// interval old, as a poll would have seen them; it counts as concealed when any of them is.
// When each later one offers the first one's text again (the same bytes, or all but a
// trailing newline), as a clipboard manager that sets every copy again does, they are that
// first copy: its text, its time and one publication (single). Otherwise they are the last
// one's content and time, and a change count that moved by more than one (composite). A
// publication whose owner gave nothing before the next replaced it within the threshold (an
// application making its next copy before it answered for the last) is observed with the
// next, and says nothing against its text. A publication that `CopyReoffers` takes for a
// clipboard manager setting the last copy again, within the threshold of it, is part of that
// copy however late it comes, before or after the next copy: it is observed, but no copy.
// Where the copy shortcut shows only as the session's input activity, `ActivityCopyBound`
// bounds what a program's writes can cause. Main thread only; the callbacks run on it.
class PasteboardDoubleCopyMonitor {
public:
    using DiagnosticHandler = std::function<void(const DoubleCopyDiagnosticEvent&)>;
    using TriggerHandler = std::function<void(const DoubleCopyEvent&)>;

    // The platform parts the monitor works with; they must outlive it.
    struct Ports {
        Pasteboard& pasteboard;
        KeyboardState& keyboard;
        DesktopApplications& applications;
        // Observation times are seconds on this clock (time since boot on Linux).
        Clock& clock;
        std::function<std::unique_ptr<RepeatingTimer>()> makeTimer;
    };

    // The period of the raw-change capture, which only diagnostics use.
    static constexpr double rawCaptureInterval = 0.002;

    PasteboardDoubleCopyMonitor(DoubleCopyConfiguration configuration, Ports ports, bool capturesRawMutations,
                                DiagnosticHandler onDiagnosticEvent, TriggerHandler onTrigger);
    ~PasteboardDoubleCopyMonitor();
    PasteboardDoubleCopyMonitor(const PasteboardDoubleCopyMonitor&) = delete;
    PasteboardDoubleCopyMonitor& operator=(const PasteboardDoubleCopyMonitor&) = delete;

    // What the monitor asks the clipboard to read of every publication at once: the file
    // list, the image, the text and the markers its readers look at.
    static std::vector<std::string> typesReadOnAnnouncement(const std::vector<std::string>& declared);

    // Resets the detector to the current change count and starts polling; does nothing
    // while running.
    void start();
    // Stops both timers; the detector keeps its state until the next start.
    void stop();
    // A new threshold applies to a pending first copy; a new polling interval restarts a
    // running poll timer. Equal configurations change nothing.
    void updateConfiguration(DoubleCopyConfiguration configuration);

    bool isRunning() const { return pollTimer_ != nullptr; }
    const DoubleCopyConfiguration& configuration() const { return configuration_; }
    const DoubleCopyDetector& detector() const { return detector_; }

private:
    // The keyboard when a publication was inspected, and what the read found.
    struct Reading {
        DoubleCopyInputEvidence evidence;
        // Whether the publication's types could be read at all.
        bool typesRead = false;
        std::vector<std::string> types;
        std::optional<CopiedPasteboardPayload> payload;
        std::optional<CopySourceApplication> sourceApplication;
        bool concealed = false;
        // The publication the payload is the copy of: the last one read, or the first of
        // those observed as one when the others only offered its text again.
        std::int64_t copyChangeCount = 0;
    };

    // Reads publication `changeCount` with the keyboard state given, as the last of those
    // from `firstChangeCount` observed as one (which count as concealed when any of them
    // is); never throws. Holds the resolver itself: a read may outlive the monitor.
    // Where owners are not named, `reoffers` tells which members only set the last copy again.
    static QCoro::Task<Reading> read(DoubleCopyInputEvidence evidence, Pasteboard& pasteboard,
                                     std::int64_t firstChangeCount, std::int64_t changeCount,
                                     std::shared_ptr<PasteboardCopySourceResolver> sourceResolver,
                                     std::optional<CopyReoffers> reoffers);
    // Gives `reading` of publication `changeCount`, whose owner never answered for it, the
    // text of the next publication, where that offered the same types; false where it did
    // not or could not be read. Never throws.
    static QCoro::Task<bool> readFromNextCopy(Reading& reading, Pasteboard& pasteboard, std::int64_t changeCount,
                                              std::shared_ptr<PasteboardCopySourceResolver> sourceResolver);
    // Whether publication `changeCount`, of `types` as read (none when they could not be),
    // is a secret's.
    static bool concealed(const Pasteboard& pasteboard, std::int64_t changeCount,
                          const std::optional<std::vector<std::string>>& types);
    // The payload of publication `changeCount` of `types`, read as the resolvers read it.
    static QCoro::Task<std::optional<CopiedPasteboardPayload>>
    payloadOf(Pasteboard& pasteboard, std::int64_t changeCount, const std::vector<std::string>& types);
    static QCoro::Task<> poll(PasteboardDoubleCopyMonitor* monitor, LifetimeGuard::Watcher watcher);
    static QCoro::Task<> captureRawMutation(PasteboardDoubleCopyMonitor* monitor, LifetimeGuard::Watcher watcher,
                                            std::int64_t previousChangeCount, std::int64_t changeCount);

    void pollTick();
    // The last of the publications from `changeCount` on that follow one another by less
    // than the polling interval, up to `latest`.
    std::int64_t lastFollowing(std::int64_t changeCount, std::int64_t latest) const;
    // Whether the publication after `changeCount` came within the threshold of publication
    // `firstChangeCount`, so that one whose owner never answered may be read from it.
    bool answeredByNext(std::int64_t firstChangeCount, std::int64_t changeCount) const;
    // Whether a copy observed from `firstChangeCount` counts as the person's where only the
    // session's activity says so.
    bool activityAdmits(std::int64_t firstChangeCount, const std::optional<CopiedPasteboardPayload>& payload) const;
    void noteAnnouncement(std::int64_t changeCount);
    // The keyboard sampled at the tick, with the copy shortcut also counted when it
    // showed when the change was announced.
    DoubleCopyInputEvidence evidenceFor(std::int64_t changeCount, const DoubleCopyInputEvidence& atTick) const;
    // Whether the keyboard's record of the modifier shows it down for that publication.
    bool modifierDownAtCopy(std::int64_t changeCount) const;
    void rawCaptureTick();
    void scheduleTimer();
    void scheduleDiagnosticTimerIfNeeded();
    double uptime() const;
    double announcementUptime(std::int64_t changeCount) const;
    PasteboardDiagnosticSnapshot snapshot(const Reading& reading) const;

    DoubleCopyConfiguration configuration_;
    Ports ports_;
    std::shared_ptr<PasteboardCopySourceResolver> sourceResolver_;
    bool capturesRawMutations_;
    DiagnosticHandler onDiagnosticEvent_;
    TriggerHandler onTrigger_;
    DoubleCopyDetector detector_;
    std::unique_ptr<RepeatingTimer> pollTimer_;
    std::unique_ptr<RepeatingTimer> diagnosticTimer_;
    std::int64_t rawDiagnosticChangeCount_;
    std::int64_t detectorDiagnosticChangeCount_;
    // The keyboard when each publication not yet observed was announced.
    struct Announced {
        DoubleCopyInputEvidence evidence;
        // Whether the keyboard's record of Control's changes shows it down at the copy.
        bool modifierDownAtCopy = false;
    };
    std::map<std::int64_t, Announced> announcedEvidence_;
    std::optional<Subscription> announcements_;
    // The change count when the watch began.
    std::int64_t startChangeCount_;
    ActivityCopyBound activityBound_;
    // Where owners are not named: which publications a clipboard manager set again.
    CopyReoffers reoffers_;
    bool polling_ = false;
    bool capturing_ = false;
    LifetimeGuard lifetime_;
};
