#pragma once

#include "DoubleCopyKit/Pasteboard.h"
#include "Support/Clock.h"
#include "Support/LifetimeGuard.h"
#include "Support/Published.h"
#include "Support/SharedResult.h"
#include "linux/ClipboardRead.h"
#include "linux/x11/X11SelectionReader.h"
#include "linux/x11/X11ServerTimeline.h"
#include "linux/x11/XcbConnection.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// The CLIPBOARD selection of X11 as a pasteboard. XFixes reports every new owner; each
// one is a publication and moves the change count, except when a clipboard manager
// takes over a copy it has mirrored: a new owner window, within the double-copy
// threshold of the last counted publication, offering the same content (as read from
// both: the text's digest, or for a copy a password manager marks, its types), is folded
// into it; so is one when either was replaced before its content could
// be read, as happens when a manager takes a copy over just as the next comes. A possible
// takeover whose answers are late while it holds the clipboard is asked again, with the
// whole read limit to answer, before it is judged. The owner going away is no publication. Each publication is
// read as soon as it is announced (its targets, then, unless they show a secret, the chosen
// types at once), and the last few are kept. A
// publication's announcement time is on the clock, placed by the server's times so that
// changes handled late keep their spacing. It is the time the owner gave for taking the
// clipboard, which toolkits take from the key press or click that made the copy: an
// application busy when the person copied takes the clipboard late, and its copies keep the
// person's spacing, however late it took it. Where the owner's time is after the change or
// before the change of owner before it, the time of the change stands; and no copy lies
// before the one it replaced. A copy that offers
// a password manager's marker is concealed, whatever the marker's value: nothing more than
// its targets is asked of it, and so of every copy after it until the person copies anew
// (a clipboard manager takes the secret over, however late, and may leave the marker out).
// The person's copy is one the program whose window has the keyboard makes; where no window
// has it (on GNOME while a native window has it, whose copies the window manager's own window
// owns), one the window manager's program or the secret's own program makes. Another
// window's copy within the takeover window after a secret is concealed in any case. A read ends when the owner leaves
// an answer 500 ms late, after 3 s in all, or at 64 MiB and a byte, when it keeps no bytes,
// only that the copy was too large; the publications keep at most `keptBytesLimit` bytes
// in all, and none of those the monitor has observed. When another
// owner takes the clipboard, only answers the old owner was asked for before, and that
// come whole, are still taken. A copy replaced by its own window's next copy before any of
// it could be read is read from that next copy. A window that takes the clipboard again at
// a time no later than just after its previous copy was announced had the next copy waiting
// while it was busy making that one (as an editor copying a large text is, with key presses
// queued): the person made it within that copy, so it counts as announced with it and with
// its keyboard times. A window taking the clipboard again within `announcedAgainMilliseconds`
// of its previous copy, by the server's time and by the time it gives, announces that copy
// again: no publication, and what the first announcement's reading lacks is read from it.
// Main thread only; the connection and the clock must outlive it.
class X11Clipboard final : public Pasteboard {
public:
    using ReadLimits = X11SelectionReader::Limits;

    static constexpr Clock::Duration replyLimit = ClipboardReadLimits{}.reply;
    static constexpr Clock::Duration readLimit = ClipboardReadLimits{}.read;
    static constexpr std::size_t byteLimit = ClipboardReadLimits{}.bytes;
    // Publications kept for reading after newer ones.
    static constexpr std::size_t rememberedPublications = 8;
    // The most bytes the publications keep in all: the two copies of a double copy of the
    // largest copy read. Older publications' bytes go first.
    static constexpr std::size_t keptBytesLimit = 2 * byteLimit;
    // How soon after announcing a copy a window's next one, going by the time it gives,
    // shows that it was waiting for the window to finish the previous one.
    static constexpr std::uint32_t waitingCopyMilliseconds = 100;
    // How close, in the server's time and in the time it gives, a window's taking the clipboard
    // again is to its previous copy when it announces that same copy again (GNOME's window
    // manager does so for a GTK program's copy): no person copies twice so fast.
    static constexpr std::uint32_t announcedAgainMilliseconds = 20;

    // Throws XcbConnection::Error when the server lacks the XFixes extension. Tests may
    // give smaller read limits, and the time the computer spent suspended.
    X11Clipboard(XcbConnection& connection, Clock& clock, ReadLimits limits = ReadLimits{},
                 X11ServerTimeline::SuspendedTime suspendedTime = X11ServerTimeline::suspendedSinceBoot);
    ~X11Clipboard() override;
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    // The change count, assigned after each counted publication, so a timer can learn
    // of publications without polling.
    Published<std::int64_t> publishedChangeCount{0};

    std::int64_t changeCount() const override;
    std::string name() const override;
    QCoro::Task<std::vector<std::string>> types() override;
    QCoro::Task<std::optional<std::string>> data(std::string type) override;
    Subscription observeChangeCount(std::function<void(std::int64_t)> observer) override;
    std::optional<Clock::Instant> announcementTime(std::int64_t changeCount) const override;
    std::optional<PublicationInputTimes> inputTimes(std::int64_t changeCount) const override;
    QCoro::Task<std::optional<std::vector<std::string>>> publishedTypes(std::int64_t changeCount) override;
    QCoro::Task<std::optional<std::string>> publishedData(std::int64_t changeCount, std::string type) override;
    void setTypesReadOnAnnouncement(TypeSelection selection) override;
    void setDoubleCopyConfiguration(const DoubleCopyConfiguration& configuration) override
    {
        setDoubleCopyThreshold(configuration.doubleCopyThreshold());
    }
    void setDoubleCopyThreshold(double seconds);
    bool publishedConcealed(std::int64_t changeCount) const override;
    bool publishedDataTooLarge(std::int64_t changeCount, const std::string& type) const override;
    void releaseContents(std::int64_t throughChangeCount) override;

    // The bytes the remembered publications keep, for tests and diagnostics.
    std::size_t keptBytes() const;

    // Publications whose count is not decided yet (a possible manager takeover being
    // compared with the copy before it); for diagnostics and tests.
    std::size_t undecidedPublicationCount() const;

private:
    // What a publication is compared by: the digest of its first text target's bytes (or
    // of its file list's; a copy too large to read by its target alone), else the set of its
    // image types, else the set of its types. A concealed copy is compared by the set of its
    // types, as its text is not read.
    struct Content {
        std::string target;
        std::string digest;
        std::set<std::string> types;
        bool tooLarge = false;
        bool operator==(const Content&) const = default;
    };

    // The program a window belongs to, as X names it: the bits of the window's id above the
    // server's resource-id mask.
    using Client = std::uint32_t;
    // The program that copied the secret after which a copy is made, while that secret may
    // still be taken over; nullopt once the person copied anew, or before any secret.
    using SecretHolder = std::optional<Client>;

    // A change of owner in the run of copies since the last secret: what held before it and
    // after it (settled once its targets are read), its owner's program, and the program of
    // the window that had the keyboard when it came (nullopt where none had it).
    struct SecretTrail {
        std::shared_ptr<SharedResult<SecretHolder>> before;
        std::shared_ptr<SharedResult<SecretHolder>> after;
        Client owner = 0;
        std::optional<Client> focused;
    };

    using Types = std::optional<std::vector<std::string>>;
    using Bytes = std::optional<std::string>;
    using Read = std::shared_ptr<SharedResult<ClipboardRead>>;

    // What was read of one owner's content when it took the clipboard.
    struct Snapshot {
        std::shared_ptr<SharedResult<Types>> types = SharedResult<Types>::make();
        ClipboardRead::Reads data;
        std::shared_ptr<SharedResult<std::optional<Content>>> content = SharedResult<std::optional<Content>>::make();
        // The content could not be read, and another owner had taken over by then.
        bool replacedUnread = false;
        // Its bytes were let go: nothing more is read of it.
        bool released = false;
        // A password manager's marker conceals it, or it is a takeover of such a copy: nothing
        // but its targets is read.
        bool concealed = false;
    };

    struct Publication {
        xcb_window_t owner = XCB_WINDOW_NONE;
        xcb_timestamp_t serverTime = 0;
        // The time the owner gave for taking the clipboard.
        xcb_timestamp_t ownerTime = 0;
        Clock::Instant announcedAt;
        // The change of owner that made it.
        std::uint64_t ownerChange = 0;
        // Its window made it while still busy with the previous publication.
        bool waitedForPrevious = false;
        // When the person copied, as far as the window system tells.
        PublicationInputTimes inputTimes;
        std::shared_ptr<Snapshot> snapshot;
        // What another window copied just before, which this may be a manager's takeover of.
        std::shared_ptr<const Snapshot> mayTakeOver;
        SecretTrail secretTrail;
        // What was read when its window announced it again, for what the first reading lacks.
        std::shared_ptr<Snapshot> announcedAgain;
    };

    void handle(const xcb_generic_event_t& event);
    // The announcement time of the change of owner `notify` reports.
    Clock::Instant placeCopy(const xcb_xfixes_selection_notify_event_t& notify);
    void decideQueued();
    bool mayBeManagerTakeover(const Publication& publication) const;
    // Whether `publication` announces the last counted one again.
    bool announcesAgain(const Publication& publication) const;
    void count(const Publication& publication);
    const Publication* counted(std::int64_t changeCount) const;
    // Whether publication `changeCount` was replaced before it could be read whole (its
    // snapshot says so, or `replacedWhileRead`) by its own window copying again within the
    // double-copy threshold: then it is read from that next copy, as a person cannot select
    // other text and copy it again so soon.
    bool sameOwnersNextCopy(std::int64_t changeCount, bool replacedWhileRead = false) const;
    QCoro::Task<> decideTakeover(LifetimeGuard::Watcher watcher, Publication candidate, Publication previous);
    // `mayTakeOver` is the copy this may be a manager's takeover of; `reply` replaces the
    // reader's time to answer.
    QCoro::Task<> readSnapshot(LifetimeGuard::Watcher watcher, xcb_timestamp_t time, std::uint64_t ownerChange,
                               std::shared_ptr<Snapshot> snapshot, std::shared_ptr<const Snapshot> mayTakeOver,
                               SecretTrail trail, std::optional<Clock::Duration> reply = std::nullopt);
    Client clientOf(xcb_window_t window) const;
    std::optional<Client> focusedClient();
    std::optional<Client> windowManagerClient();
    // Whether a copy after a secret copied by `secretOwner` is the person's next copy: made by
    // the program whose window has the keyboard.
    bool madeByFocusedProgram(const SecretTrail& trail, Client secretOwner);
    QCoro::Task<> readInto(LifetimeGuard::Watcher watcher, xcb_atom_t target, xcb_timestamp_t time, Read result,
                           std::optional<Clock::Duration> reply);
    // Lets go of the bytes of the oldest publications past `keptBytesLimit`.
    void keepWithinLimit();
    static void release(Snapshot& snapshot);
    QCoro::Task<Types> readTargetNames(xcb_timestamp_t time, std::optional<Clock::Duration> reply = std::nullopt);
    std::vector<std::string> atomNames(const std::vector<xcb_atom_t>& atoms);

    XcbConnection& connection_;
    Clock& clock_;
    // How long a possible takeover that let its first answers wait is given the second time.
    Clock::Duration patientReply_;
    std::size_t byteLimit_;
    xcb_atom_t clipboard_;
    std::uint32_t resourceIdMask_;
    xcb_window_t watchWindow_ = XCB_WINDOW_NONE;
    std::uint8_t selectionNotifyEvent_ = 0;
    std::unique_ptr<X11SelectionReader> reader_;
    std::unordered_map<xcb_atom_t, std::string> atomNames_;

    xcb_window_t owner_ = XCB_WINDOW_NONE;
    xcb_timestamp_t ownerTime_ = XCB_CURRENT_TIME;
    // Counts every change of owner, also to none.
    std::uint64_t ownerChanges_ = 0;
    std::optional<Publication> lastCounted_;
    // The publication of the last change of owner, while that owner holds the clipboard.
    std::optional<Publication> lastAnnounced_;
    // The last change of owner to a window, also once it let go.
    struct OwnerChange {
        xcb_window_t owner = XCB_WINDOW_NONE;
        xcb_timestamp_t serverTime = 0;
        std::weak_ptr<const Snapshot> snapshot;
    };
    std::optional<OwnerChange> latestOwned_;
    // The last counted publications by change count, oldest first.
    std::deque<std::pair<std::int64_t, Publication>> remembered_;
    TypeSelection typesReadOnAnnouncement_;
    std::uint32_t takeoverMilliseconds_ = 300;
    X11ServerTimeline serverTimeline_;
    std::deque<Publication> undecided_;
    // What holds after the latest change of owner.
    std::shared_ptr<SharedResult<SecretHolder>> secretAfterLatest_ = [] {
        auto none = SharedResult<SecretHolder>::make();
        none->succeed(SecretHolder());
        return none;
    }();
    bool deciding_ = false;

    XcbConnection::Subscription subscription_;
    LifetimeGuard guard_;
};
