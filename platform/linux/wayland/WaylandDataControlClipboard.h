#pragma once

#include "DoubleCopyKit/CopyReoffers.h"
#include "DoubleCopyKit/Pasteboard.h"
#include "Support/Clock.h"
#include "Support/Published.h"
#include "Support/LifetimeGuard.h"
#include "Support/SharedResult.h"
#include "linux/ClipboardRead.h"
#include "linux/ClipboardReadLimits.h"
#include "linux/wayland/PipeReadingThread.h"
#include "linux/wayland/WaylandConnection.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <functional>
#include <vector>

struct wl_proxy;

// The clipboard of a Wayland session as a pasteboard, watched through the compositor's data
// control protocol (ext_data_control_manager_v1, else zwlr_data_control_manager_v1), which
// tells a client of every selection any window sets, the compositor's XWayland bridge
// included. Every selection the compositor announces is a publication and moves the change
// count; the clipboard being cleared is none. The compositor names an offer's types before it
// announces the offer, so each publication's types are known at once, and the types
// `setTypesReadOnAnnouncement` chooses are asked for as the announcement is read, on the
// connection's reading thread, whatever the main thread is doing: the owner writes
// them into pipes that a thread of their own reads as fast as the owner writes (the owner's
// end blocks, as owners expect, so a copy written in one call arrives whole, and the owner's
// next copy waits only on the pipe's pace), each read handed to the main thread whole. A copy that offers a password manager's marker is concealed and asked
// for nothing, not even the marker; so is what `CopyReoffers` takes for a clipboard manager
// setting such a copy again, however late it comes. A read ends
// when the owner leaves an answer 500 ms late, after 3 s in all, or at 64 MiB and a byte,
// when it keeps no bytes, only that the copy was too large; the pipe is closed at once. An owner that closes its pipe without writing refuses. Once another
// selection replaces a publication, only what was asked of it before is still read. The last
// few publications are kept, with at most `keptBytesLimit` bytes in all, and none of those
// the monitor has observed.
//
// The protocol tells neither who owns a selection nor when it was made (`namesOwners` is
// false): a publication's announcement time is the clock's time when the connection's reading
// thread read the announcement, so copies that came apart stay apart while the main thread is
// busy; there are no window-system input times (`inputTimes` is always nullopt). A clipboard
// manager that sets every copy again makes a publication of its own, which the monitor folds
// into the copy (`CopyReoffers`); the double-copy threshold is the span of its re-offers.
// Main thread only, but for the listeners of the device and its offers, which run on the
// connection's reading thread: they read the clock and call the chosen types' selection there.
// The connection and the clock must outlive it.
class WaylandDataControlClipboard final : public Pasteboard {
public:
    // Publications kept for reading after newer ones.
    static constexpr std::size_t rememberedPublications = 8;
    // The most bytes the publications keep in all: the two copies of a double copy of the
    // largest copy read. Older publications' bytes go first.
    static constexpr std::size_t keptBytesLimit = 2 * ClipboardReadLimits{}.bytes;
    // The capacity asked for each pipe, so that an owner hands over a copy of up to this
    // size without waiting for this process to read.
    static constexpr int pipeCapacity = 1024 * 1024;

    // Watches the seat of `connection`; nullptr when the compositor offers neither data
    // control protocol. Tests may give smaller read limits.
    static std::unique_ptr<WaylandDataControlClipboard> create(WaylandConnection& connection, Clock& clock,
                                                               ClipboardReadLimits limits = {});
    ~WaylandDataControlClipboard() override;
    WaylandDataControlClipboard(const WaylandDataControlClipboard&) = delete;
    WaylandDataControlClipboard& operator=(const WaylandDataControlClipboard&) = delete;

    // The change count, assigned after each publication, so a timer can learn of
    // publications without polling.
    Published<std::int64_t> publishedChangeCount{0};

    // The protocol's global, for diagnostics.
    std::string protocolName() const;

    std::int64_t changeCount() const override;
    std::string name() const override;
    QCoro::Task<std::vector<std::string>> types() override;
    QCoro::Task<std::optional<std::string>> data(std::string type) override;
    Subscription observeChangeCount(std::function<void(std::int64_t)> observer) override;
    std::optional<Clock::Instant> announcementTime(std::int64_t changeCount) const override;
    QCoro::Task<std::optional<std::vector<std::string>>> publishedTypes(std::int64_t changeCount) override;
    QCoro::Task<std::optional<std::string>> publishedData(std::int64_t changeCount, std::string type) override;
    void setTypesReadOnAnnouncement(TypeSelection selection) override;
    void setDoubleCopyConfiguration(const DoubleCopyConfiguration& configuration) override;
    bool namesOwners() const override { return false; }
    bool publishedConcealed(std::int64_t changeCount) const override;
    bool publishedDataTooLarge(std::int64_t changeCount, const std::string& type) const override;
    void releaseContents(std::int64_t throughChangeCount) override;

    // The bytes the remembered publications keep, for tests and diagnostics.
    std::size_t keptBytes() const;

private:
    using Bytes = std::optional<std::string>;
    using Read = std::shared_ptr<SharedResult<ClipboardRead>>;
    using Reads = ClipboardRead::Reads;
    // The requests and listeners of one of the two protocols, which differ only in names.
    struct Protocol;
    struct PipeRead;

    static const Protocol& extProtocol();
    static const Protocol& wlrProtocol();

    // One selection the compositor offered; the offer is destroyed with it.
    struct Offer {
        Offer(const Protocol& protocol, wl_proxy* proxy);
        ~Offer();
        Offer(const Offer&) = delete;
        Offer& operator=(const Offer&) = delete;

        const Protocol& protocol;
        wl_proxy* proxy;
        std::vector<std::string> types;
    };

    // A selection the compositor announced, as the reading thread hands it to the main thread;
    // no selection when the clipboard was cleared or the seat went away.
    struct Announcement {
        std::unique_ptr<Offer> selection;
        Clock::Instant announcedAt;
        // A secret's, or its re-offer: nothing is asked of it.
        bool concealed = false;
        // The types its owner was asked for as it was announced, with the pipes they come in.
        std::map<std::string, std::shared_ptr<PipeRead>> asked;
    };

    struct Publication {
        Clock::Instant announcedAt;
        std::vector<std::string> types;
        Reads data;
        // Its bytes were let go: nothing more is read of it.
        bool released = false;
        // A secret's, or its re-offer: nothing is read of it.
        bool concealed = false;
    };

    WaylandDataControlClipboard(WaylandConnection& connection, Clock& clock, ClipboardReadLimits limits,
                                const Protocol& protocol, wl_proxy* manager);

    // The device's and offers' listeners, on the connection's reading thread.
    void offerIntroduced(wl_proxy* offer);
    void offerDeclaredType(wl_proxy* offer, const char* type);
    void selectionChanged(wl_proxy* offer);
    void primarySelectionChanged(wl_proxy* offer);
    void deviceFinished();
    // Takes the offer announced by `proxy` out of those not yet announced.
    std::unique_ptr<Offer> takeIntroduced(wl_proxy* proxy);
    void handOver(Announcement announcement);

    // On the main thread: takes in the announcements handed over, in the order they came.
    void takeInAnnouncements();
    void takeIn(Announcement announcement);
    const Publication* remembered(std::int64_t changeCount) const;
    Publication* remembered(std::int64_t changeCount);
    // Asks the current selection for those of `types` it declares and `reads` lacks, into
    // `reads`.
    void receiveCurrent(Reads& reads, const std::vector<std::string>& types);
    // Asks the current selection's owner for `type`; the answer settles `result`.
    void receive(const std::string& type, const Read& result);
    // Asks the owner of `offer` for `type`, on either thread: the pipe its answer comes in,
    // with no descriptor when it could not be asked.
    std::shared_ptr<PipeRead> askOwner(const Offer& offer, const std::string& type);
    // Hands the answer `read` brings to `result`, on the main thread.
    void readAnswer(std::shared_ptr<PipeRead> read, const Read& result);
    static QCoro::Task<> keepWithinLimitOnceRead(WaylandDataControlClipboard* clipboard, LifetimeGuard::Watcher watcher,
                                                 Read result);
    // Lets go of the bytes of the oldest publications past `keptBytesLimit`.
    void keepWithinLimit();
    static void release(Publication& publication);

    WaylandConnection& connection_;
    Clock& clock_;
    ClipboardReadLimits limits_;
    // Reads every answer; ends those under way when the clipboard goes away.
    PipeReadingThread pipeReader_{clock_};
    const Protocol& protocol_;
    wl_proxy* manager_;
    // The reading thread's, and the destructor's under the hold on its listeners.
    wl_proxy* device_ = nullptr;
    // Offers whose types are being named, before the compositor says what they are for.
    std::vector<std::unique_ptr<Offer>> introduced_;
    // Which selections are a secret's or a clipboard manager's re-offer of one; the reading
    // thread's, and set under the hold on its listeners.
    CopyReoffers reoffers_{DoubleCopyConfiguration::standard().doubleCopyThreshold()};

    std::mutex announcementsMutex_;
    // Announced and not yet taken in; with whether the main thread was asked to take them in.
    std::deque<Announcement> announcements_;
    bool takingInAsked_ = false;
    // Receives the reading thread's requests to take in announcements.
    QObject mainThread_;

    std::unique_ptr<Offer> selection_;
    // The publications by change count, oldest first.
    std::deque<std::pair<std::int64_t, Publication>> remembered_;
    // Called on the reading thread; set under the hold on its listeners.
    TypeSelection typesReadOnAnnouncement_;
    // Selections before this are the one the clipboard had when the watch began.
    bool watching_ = false;
    LifetimeGuard guard_;
};
