/*
 * Turns the selections a Wayland compositor announces into numbered publications whose contents
 * can be read asynchronously. Listeners on the connection's reading thread collect the types of
 * each offer, then time the selection, ask its owner for the chosen types and queue the result as
 * an announcement. The main thread takes that queue in order, remembers a publication for each
 * selection and only then moves the change count. What the listeners use is changed from the main
 * thread only under a hold on them, and the queue between the threads has a mutex. Pipes carry the
 * contents: each answer settles a shared result that readers await, and older publications give up
 * their bytes when the total grows too large.
 */
#include "linux/wayland/WaylandDataControlClipboard.h"

#include "DoubleCopyKit/ConcealedCopyMarker.h"

#include <ext-data-control-v1-client-protocol.h>
#include <wlr-data-control-unstable-v1-client-protocol.h>

#include <QObject>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

// A table of requests for one protocol, so the rest of the class is written once against untyped
// wl_proxy pointers. The bound manager, its device and its offers must all go through the same
// table, because each entry casts the proxy to its own protocol's type.
struct WaylandDataControlClipboard::Protocol {
    const wl_interface& manager;
    std::uint32_t version;
    wl_proxy* (*getDevice)(wl_proxy* manager, wl_seat* seat);
    void (*listenToDevice)(wl_proxy* device, WaylandDataControlClipboard* clipboard);
    void (*listenToOffer)(wl_proxy* offer, WaylandDataControlClipboard* clipboard);
    void (*receive)(wl_proxy* offer, const char* type, int fd);
    void (*destroyOffer)(wl_proxy* offer);
    void (*destroyDevice)(wl_proxy* device);
    void (*destroyManager)(wl_proxy* manager);
};

// One read of a pipe the owner of a selection writes into; letting go of it ends the read.
struct WaylandDataControlClipboard::PipeRead {
    // None when the owner could not be asked.
    std::shared_ptr<PipeReadingThread::Read> read;

    // Runs when the last holder lets go, either an announcement's `asked` map or the callback that
    // readAnswer registers. Dropping an entry of the map before it is taken in is therefore enough
    // to stop the read.
    ~PipeRead()
    {
        if (read) {
            read->abandon();
        }
    }
};

const WaylandDataControlClipboard::Protocol& WaylandDataControlClipboard::extProtocol()
{
    // Static because libwayland keeps the pointer to a listener table and does not copy it, so the
    // table must outlast every proxy that listens with it. The user data each callback receives is
    // the clipboard passed when the listener was added.
    static const ext_data_control_device_v1_listener deviceListener{
        .data_offer =
            [](void* data, ext_data_control_device_v1*, ext_data_control_offer_v1* offer) {
                static_cast<WaylandDataControlClipboard*>(data)->offerIntroduced(reinterpret_cast<wl_proxy*>(offer));
            },
        .selection =
            [](void* data, ext_data_control_device_v1*, ext_data_control_offer_v1* offer) {
                static_cast<WaylandDataControlClipboard*>(data)->selectionChanged(reinterpret_cast<wl_proxy*>(offer));
            },
        .finished =
            [](void* data, ext_data_control_device_v1*) {
                static_cast<WaylandDataControlClipboard*>(data)->deviceFinished();
            },
        .primary_selection =
            [](void* data, ext_data_control_device_v1*, ext_data_control_offer_v1* offer) {
                static_cast<WaylandDataControlClipboard*>(data)->primarySelectionChanged(
                    reinterpret_cast<wl_proxy*>(offer));
            },
    };
    static const ext_data_control_offer_v1_listener offerListener{
        .offer =
            [](void* data, ext_data_control_offer_v1* offer, const char* type) {
                static_cast<WaylandDataControlClipboard*>(data)->offerDeclaredType(reinterpret_cast<wl_proxy*>(offer),
                                                                                   type);
            },
    };
    static const Protocol protocol{
        .manager = ext_data_control_manager_v1_interface,
        .version = 1,
        .getDevice =
            [](wl_proxy* manager, wl_seat* seat) {
                return reinterpret_cast<wl_proxy*>(ext_data_control_manager_v1_get_data_device(
                    reinterpret_cast<ext_data_control_manager_v1*>(manager), seat));
            },
        .listenToDevice =
            [](wl_proxy* device, WaylandDataControlClipboard* clipboard) {
                ext_data_control_device_v1_add_listener(reinterpret_cast<ext_data_control_device_v1*>(device),
                                                        &deviceListener, clipboard);
            },
        .listenToOffer =
            [](wl_proxy* offer, WaylandDataControlClipboard* clipboard) {
                ext_data_control_offer_v1_add_listener(reinterpret_cast<ext_data_control_offer_v1*>(offer),
                                                       &offerListener, clipboard);
            },
        .receive =
            [](wl_proxy* offer, const char* type, int fd) {
                ext_data_control_offer_v1_receive(reinterpret_cast<ext_data_control_offer_v1*>(offer), type, fd);
            },
        .destroyOffer =
            [](wl_proxy* offer) {
                ext_data_control_offer_v1_destroy(reinterpret_cast<ext_data_control_offer_v1*>(offer));
            },
        .destroyDevice =
            [](wl_proxy* device) {
                ext_data_control_device_v1_destroy(reinterpret_cast<ext_data_control_device_v1*>(device));
            },
        .destroyManager =
            [](wl_proxy* manager) {
                ext_data_control_manager_v1_destroy(reinterpret_cast<ext_data_control_manager_v1*>(manager));
            },
    };
    return protocol;
}

// The same table for the wlr protocol, entry by entry; a change to how one protocol's events are
// routed is needed in both.
const WaylandDataControlClipboard::Protocol& WaylandDataControlClipboard::wlrProtocol()
{
    // Version 1: the primary selection, which version 2 adds, is not watched.
    static const zwlr_data_control_device_v1_listener deviceListener{
        .data_offer =
            [](void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
                static_cast<WaylandDataControlClipboard*>(data)->offerIntroduced(reinterpret_cast<wl_proxy*>(offer));
            },
        .selection =
            [](void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
                static_cast<WaylandDataControlClipboard*>(data)->selectionChanged(reinterpret_cast<wl_proxy*>(offer));
            },
        .finished =
            [](void* data, zwlr_data_control_device_v1*) {
                static_cast<WaylandDataControlClipboard*>(data)->deviceFinished();
            },
        .primary_selection =
            [](void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
                static_cast<WaylandDataControlClipboard*>(data)->primarySelectionChanged(
                    reinterpret_cast<wl_proxy*>(offer));
            },
    };
    static const zwlr_data_control_offer_v1_listener offerListener{
        .offer =
            [](void* data, zwlr_data_control_offer_v1* offer, const char* type) {
                static_cast<WaylandDataControlClipboard*>(data)->offerDeclaredType(reinterpret_cast<wl_proxy*>(offer),
                                                                                   type);
            },
    };
    static const Protocol protocol{
        .manager = zwlr_data_control_manager_v1_interface,
        .version = 1,
        .getDevice =
            [](wl_proxy* manager, wl_seat* seat) {
                return reinterpret_cast<wl_proxy*>(zwlr_data_control_manager_v1_get_data_device(
                    reinterpret_cast<zwlr_data_control_manager_v1*>(manager), seat));
            },
        .listenToDevice =
            [](wl_proxy* device, WaylandDataControlClipboard* clipboard) {
                zwlr_data_control_device_v1_add_listener(reinterpret_cast<zwlr_data_control_device_v1*>(device),
                                                         &deviceListener, clipboard);
            },
        .listenToOffer =
            [](wl_proxy* offer, WaylandDataControlClipboard* clipboard) {
                zwlr_data_control_offer_v1_add_listener(reinterpret_cast<zwlr_data_control_offer_v1*>(offer),
                                                        &offerListener, clipboard);
            },
        .receive =
            [](wl_proxy* offer, const char* type, int fd) {
                zwlr_data_control_offer_v1_receive(reinterpret_cast<zwlr_data_control_offer_v1*>(offer), type, fd);
            },
        .destroyOffer =
            [](wl_proxy* offer) {
                zwlr_data_control_offer_v1_destroy(reinterpret_cast<zwlr_data_control_offer_v1*>(offer));
            },
        .destroyDevice =
            [](wl_proxy* device) {
                zwlr_data_control_device_v1_destroy(reinterpret_cast<zwlr_data_control_device_v1*>(device));
            },
        .destroyManager =
            [](wl_proxy* manager) {
                zwlr_data_control_manager_v1_destroy(reinterpret_cast<zwlr_data_control_manager_v1*>(manager));
            },
    };
    return protocol;
}

// Tries the ext protocol first and takes the first manager that binds. A compositor with both gets
// ext; with only wlr, the first bind gives null and the loop goes on to the second table. The
// tables are static, so the reference the clipboard keeps stays valid.
std::unique_ptr<WaylandDataControlClipboard>
WaylandDataControlClipboard::create(WaylandConnection& connection, Clock& clock, ClipboardReadLimits limits)
{
    for (const Protocol* protocol : {&extProtocol(), &wlrProtocol()}) {
        if (auto* manager = static_cast<wl_proxy*>(connection.bind(protocol->manager, protocol->version))) {
            return std::unique_ptr<WaylandDataControlClipboard>(
                new WaylandDataControlClipboard(connection, clock, limits, *protocol, manager));
        }
    }
    return nullptr;
}

WaylandDataControlClipboard::WaylandDataControlClipboard(WaylandConnection& connection, Clock& clock,
                                                         ClipboardReadLimits limits, const Protocol& protocol,
                                                         wl_proxy* manager)
    : connection_(connection), clock_(clock), limits_(limits), protocol_(protocol), manager_(manager)
{
    // The device, and the offers it makes, join the manager's queue.
    wl_proxy_set_queue(manager_, connection_.readingThreadQueue());
    // A proxy takes over its parent's queue at creation, which is why the manager's queue is set
    // before the device is requested.
    device_ = protocol_.getDevice(manager_, connection_.seat());
    // Listening comes before the roundtrip, since libwayland drops events for a proxy that has no
    // listener.
    protocol_.listenToDevice(device_, this);
    // The compositor answers with the selection the clipboard holds now, which is no
    // publication of its own.
    connection_.roundtrip();
    // Called directly while `watching_` is still false, so takeIn stores the selection but makes
    // no publication: the change count stays 0. The call handOver queued for the same announcement
    // runs later and finds nothing left to do.
    takeInAnnouncements();
    watching_ = true;
}

WaylandDataControlClipboard::~WaylandDataControlClipboard()
{
    {
        // The hold keeps listeners from running while the objects they use are destroyed.
        const auto held = connection_.holdReadingThreadListeners();
        introduced_.clear();
        // Null once deviceFinished has already destroyed it.
        if (device_) {
            protocol_.destroyDevice(device_);
        }
        protocol_.destroyManager(manager_);
    }
    // With the device destroyed, no listener can add an announcement any more, so the queue is
    // cleared without its mutex. The offers in it, and the current one, send their destroy
    // requests as they go.
    announcements_.clear();
    selection_.reset();
    // Sends the destroy requests, which libwayland has only buffered so far.
    connection_.flush();
}

WaylandDataControlClipboard::Offer::Offer(const Protocol& protocol, wl_proxy* proxy) : protocol(protocol), proxy(proxy)
{
}

// Sends the destroy request on whichever thread drops the offer: the reading thread for a primary
// selection, the main thread for a selection that was replaced.
WaylandDataControlClipboard::Offer::~Offer()
{
    protocol.destroyOffer(proxy);
}

std::string WaylandDataControlClipboard::protocolName() const
{
    return protocol_.manager.name;
}

std::int64_t WaylandDataControlClipboard::changeCount() const
{
    return publishedChangeCount.value();
}

std::string WaylandDataControlClipboard::name() const
{
    return "CLIPBOARD";
}

// Describes the live selection, so it is empty after the clipboard is cleared, although the change
// count still names the last publication and publishedTypes still answers for it.
QCoro::Task<std::vector<std::string>> WaylandDataControlClipboard::types()
{
    co_return selection_ ? selection_->types : std::vector<std::string>();
}

QCoro::Task<std::optional<std::string>> WaylandDataControlClipboard::data(std::string type)
{
    // Clearing does not move the change count, so without this test the bytes of the last
    // publication would be returned for an empty clipboard.
    if (!selection_) {
        co_return Bytes();
    }
    co_return co_await publishedData(changeCount(), std::move(type));
}

Subscription WaylandDataControlClipboard::observeChangeCount(std::function<void(std::int64_t)> observer)
{
    return publishedChangeCount.observe(
        [observer = std::move(observer)](const std::int64_t& changeCount) { observer(changeCount); });
}

// Gives nullopt for a publication already forgotten and for the selection held when the watch
// began, which has no entry.
std::optional<Clock::Instant> WaylandDataControlClipboard::announcementTime(std::int64_t changeCount) const
{
    const auto* publication = remembered(changeCount);
    return publication ? std::optional<Clock::Instant>(publication->announcedAt) : std::nullopt;
}

QCoro::Task<std::optional<std::vector<std::string>>>
WaylandDataControlClipboard::publishedTypes(std::int64_t changeCount)
{
    // Copies: the task's promise would move from a member handed to it.
    using Types = std::optional<std::vector<std::string>>;
    if (const auto* publication = remembered(changeCount)) {
        co_return Types(publication->types);
    }
    // The selection the clipboard held when the watch began.
    if (changeCount == this->changeCount() && selection_) {
        co_return Types(selection_->types);
    }
    co_return Types();
}

// Returns the bytes of one type, from a read already started if there is one, else by asking the
// owner now. Asking now works only for the current selection; an older publication can give just
// what was asked of it before it was replaced. An empty result means there was nothing to read or
// reading is not allowed.
QCoro::Task<std::optional<std::string>> WaylandDataControlClipboard::publishedData(std::int64_t changeCount,
                                                                                   std::string type)
{
    // False after a clear, even for the latest count: reads already made are still returned, but
    // there is no owner left to ask.
    const bool current = changeCount == this->changeCount() && selection_;
    Read result;
    if (auto* publication = remembered(changeCount)) {
        // Callers of the same type share one read, so the owner is asked once per publication.
        // This lookup comes before the checks below, as it needs no live owner.
        if (const auto read = publication->data.find(type); read != publication->data.end()) {
            result = read->second;
        } else if (current && !publication->released && !publication->concealed
                   && declaresPasteboardType(publication->types, type)) {
            // The type was found to be declared and not yet read, so receiveCurrent is sure to add
            // the entry that `at` looks up.
            receiveCurrent(publication->data, {type});
            result = publication->data.at(type);
        }
    } else if (current && !ConcealedCopyMarker::isDeclaredIn(selection_->types)
               && declaresPasteboardType(selection_->types, type)) {
        // The selection the clipboard held when the watch began.
        Reads reads;
        // These reads belong to no publication: each call asks the owner again, and
        // keepWithinLimit does not count their bytes.
        receiveCurrent(reads, {type});
        result = reads.at(type);
    }
    if (!result) {
        co_return Bytes();
    }
    // Other publications may come and go during this wait, so `publication` must not be used after
    // it. The shared `result` stays valid even if its entry is released or forgotten.
    auto read = co_await SharedResult<ClipboardRead>::value(result);
    co_return std::move(read.bytes);
}

bool WaylandDataControlClipboard::publishedConcealed(std::int64_t changeCount) const
{
    const auto* publication = remembered(changeCount);
    return publication && publication->concealed;
}

// False while the read is still under way, so the answer means something only after the data has
// been awaited. It is false too for a type never read and for a forgotten publication.
bool WaylandDataControlClipboard::publishedDataTooLarge(std::int64_t changeCount, const std::string& type) const
{
    const auto* publication = remembered(changeCount);
    if (!publication) {
        return false;
    }
    const auto read = publication->data.find(type);
    const auto* value = read == publication->data.end() ? nullptr : read->second->settledValue();
    return value && value->tooLarge;
}

// Inclusive: with counts 3 to 7 remembered, releasing through 5 releases 3, 4 and 5. Their types
// and announcement times can still be asked for.
void WaylandDataControlClipboard::releaseContents(std::int64_t throughChangeCount)
{
    for (auto& [changeCount, publication] : remembered_) {
        if (changeCount <= throughChangeCount) {
            release(publication);
        }
    }
}

// The flag is needed besides the clearing: without it publishedData would find no read for the
// current selection and ask its owner again. A read under way is not stopped, as its callback
// holds it, and those already awaiting it still get their answer.
void WaylandDataControlClipboard::release(Publication& publication)
{
    publication.data.clear();
    publication.released = true;
}

std::size_t WaylandDataControlClipboard::keptBytes() const
{
    std::size_t total = 0;
    for (const auto& [changeCount, publication] : remembered_) {
        total += ClipboardRead::keptBytes(publication.data);
    }
    return total;
}

// Walks from the newest publication to the oldest with a running total, and never releases the
// newest. With a limit of 128 MiB and 60, 60 and 20 MiB from newest to oldest, the totals are 60,
// 120 and 140, so the third is released. Released bytes stay in the total, so every publication
// older than that is released too.
void WaylandDataControlClipboard::keepWithinLimit()
{
    std::size_t total = 0;
    for (auto entry = remembered_.rbegin(); entry != remembered_.rend(); ++entry) {
        auto& publication = entry->second;
        total += ClipboardRead::keptBytes(publication.data);
        if (total > keptBytesLimit && entry != remembered_.rbegin()) {
            release(publication);
        }
    }
}

// Static, with its arguments held by value, because the clipboard may be destroyed while this
// waits. The watcher has to be checked before `clipboard` is touched.
QCoro::Task<> WaylandDataControlClipboard::keepWithinLimitOnceRead(WaylandDataControlClipboard* clipboard,
                                                                   LifetimeGuard::Watcher watcher, Read result)
{
    co_await SharedResult<ClipboardRead>::settlement(result);
    // An answer that kept no bytes cannot have raised the total.
    if (watcher.isAlive() && result->settledValue()->keptBytes() > 0) {
        clipboard->keepWithinLimit();
    }
}

void WaylandDataControlClipboard::setTypesReadOnAnnouncement(TypeSelection selection)
{
    // The reading thread calls this function from selectionChanged, so it must not be replaced in
    // the middle of a call.
    const auto held = connection_.holdReadingThreadListeners();
    typesReadOnAnnouncement_ = std::move(selection);
}

void WaylandDataControlClipboard::setDoubleCopyConfiguration(const DoubleCopyConfiguration& configuration)
{
    // `reoffers_` is used by selectionChanged on the reading thread, hence the hold.
    const auto held = connection_.holdReadingThreadListeners();
    reoffers_.setSpan(configuration.doubleCopyThreshold());
}

// The offer is owned from this moment, before its purpose is known. Its listener is added within
// the event that introduces it, so the types that follow are not dropped.
void WaylandDataControlClipboard::offerIntroduced(wl_proxy* offer)
{
    introduced_.push_back(std::make_unique<Offer>(protocol_, offer));
    protocol_.listenToOffer(offer, this);
}

void WaylandDataControlClipboard::offerDeclaredType(wl_proxy* offer, const char* type)
{
    const auto found = std::find_if(introduced_.begin(), introduced_.end(),
                                    [offer](const auto& introduced) { return introduced->proxy == offer; });
    // Null, empty and repeated types are left out. Only offers still in `introduced_` are
    // extended, so the types no longer change once an offer is handed over, and the main thread
    // can read them without a lock.
    if (found != introduced_.end() && type && *type != '\0' && !declaresPasteboardType((*found)->types, type)) {
        (*found)->types.emplace_back(type);
    }
}

std::unique_ptr<WaylandDataControlClipboard::Offer> WaylandDataControlClipboard::takeIntroduced(wl_proxy* proxy)
{
    const auto found = std::find_if(introduced_.begin(), introduced_.end(),
                                    [proxy](const auto& introduced) { return introduced->proxy == proxy; });
    if (found == introduced_.end()) {
        return nullptr;
    }
    // Moved out before the erase, which would otherwise destroy the offer.
    auto offer = std::move(*found);
    introduced_.erase(found);
    return offer;
}

void WaylandDataControlClipboard::selectionChanged(wl_proxy* proxy)
{
    // Timed, and its owner asked, here as it is read: the main thread may be held up, the
    // protocol gives a selection no time of its own, and once another selection replaces it
    // its owner is no longer asked.
    Announcement announcement{.selection = proxy ? takeIntroduced(proxy) : nullptr, .announcedAt = clock_.now()};
    // A null proxy means the clipboard was cleared. That is still handed over, so that the main
    // thread drops its selection.
    if (announcement.selection) {
        const auto& types = announcement.selection->types;
        // Comes before any request to the owner, because its result decides whether the owner may
        // be asked at all.
        announcement.concealed =
            reoffers_.takeUnread(std::chrono::duration<double>(announcement.announcedAt.sinceStart).count(), types);
        if (!announcement.concealed && typesReadOnAnnouncement_) {
            for (const auto& type : typesReadOnAnnouncement_(types)) {
                // The chosen types are filtered: for a choice of A, B, A where only A is declared,
                // A is asked for once. The test for a repeat must come before `emplace`, whose
                // argument would already have sent the second request.
                if (declaresPasteboardType(types, type) && !announcement.asked.contains(type)) {
                    announcement.asked.emplace(type, askOwner(*announcement.selection, type));
                }
            }
        }
    }
    handOver(std::move(announcement));
}

void WaylandDataControlClipboard::handOver(Announcement announcement)
{
    const std::lock_guard lock(announcementsMutex_);
    announcements_.push_back(std::move(announcement));
    // The main thread will not remember those before the last few: what their owners were
    // asked is let go at once, so a flood while it is held up keeps no more pipes open.
    if (announcements_.size() > rememberedPublications) {
        // Each push past the limit clears one entry: with 8 remembered, a ninth announcement
        // clears index 0 and a tenth index 1. The announcement itself stays in the queue, so it
        // still counts as a publication; only its reads are abandoned.
        announcements_[announcements_.size() - 1 - rememberedPublications].asked.clear();
    }
    // One queued call serves all announcements that arrive until the queue is found empty, so a
    // flood does not fill the event loop.
    if (!takingInAsked_) {
        takingInAsked_ = true;
        // Qt delivers the call on the thread `mainThread_` lives in, and drops it if that object
        // is destroyed first, so the captured `this` is not used after the clipboard is gone.
        QMetaObject::invokeMethod(
            &mainThread_, [this] { takeInAnnouncements(); }, Qt::QueuedConnection);
    }
}

void WaylandDataControlClipboard::takeInAnnouncements()
{
    // One at a time: an observer of the change count that runs the event loop takes in the
    // next, still in order.
    while (true) {
        Announcement announcement;
        {
            // Held only to take one entry. takeIn runs observers, which may come back into this
            // method, and the mutex is not recursive.
            const std::lock_guard lock(announcementsMutex_);
            if (announcements_.empty()) {
                // Reset under the same lock as the test for emptiness. Otherwise an announcement
                // pushed between the two would see the flag still set and ask nobody to take it
                // in.
                takingInAsked_ = false;
                return;
            }
            announcement = std::move(announcements_.front());
            announcements_.pop_front();
        }
        takeIn(std::move(announcement));
    }
}

void WaylandDataControlClipboard::takeIn(Announcement announcement)
{
    // Destroys the previous offer, after which its owner can no longer be asked. This happens for
    // a clear and for the initial selection too, though neither becomes a publication.
    selection_ = std::move(announcement.selection);
    if (!selection_ || !watching_) {
        return;
    }
    Publication publication{.announcedAt = announcement.announcedAt,
                            .types = selection_->types,
                            .data = {},
                            .concealed = announcement.concealed};
    // These reads began on the reading thread; here they only get a shared result that callers can
    // await, whether or not the answer is in yet.
    for (auto& [type, asked] : announcement.asked) {
        auto result = SharedResult<ClipboardRead>::make();
        publication.data.emplace(type, result);
        readAnswer(std::move(asked), result);
    }
    const auto changeCount = publishedChangeCount.value() + 1;
    remembered_.emplace_back(changeCount, std::move(publication));
    // When count 9 is added to counts 1 to 8, count 1 is forgotten and 2 to 9 remain.
    while (remembered_.size() > rememberedPublications) {
        remembered_.pop_front();
    }
    // Assigned last because observers run during the assignment: they must find the publication
    // already remembered, and one that runs the event loop may enter takeIn again.
    publishedChangeCount = changeCount;
}

void WaylandDataControlClipboard::primarySelectionChanged(wl_proxy* proxy)
{
    if (proxy) {
        // The returned offer is dropped at once, which destroys it. Left alone, it would stay in
        // `introduced_` for as long as the device lives.
        takeIntroduced(proxy);
    }
}

void WaylandDataControlClipboard::deviceFinished()
{
    // The seat is gone: nothing more is announced on this device.
    introduced_.clear();
    protocol_.destroyDevice(device_);
    // Keeps the destructor from destroying the device a second time.
    device_ = nullptr;
    // An announcement without a selection makes the main thread let go of its last offer, in order
    // after those already queued. The change count does not move.
    handOver(Announcement{.selection = nullptr, .announcedAt = clock_.now()});
}

const WaylandDataControlClipboard::Publication* WaylandDataControlClipboard::remembered(std::int64_t changeCount) const
{
    const auto found = std::find_if(remembered_.begin(), remembered_.end(),
                                    [changeCount](const auto& entry) { return entry.first == changeCount; });
    return found == remembered_.end() ? nullptr : &found->second;
}

WaylandDataControlClipboard::Publication* WaylandDataControlClipboard::remembered(std::int64_t changeCount)
{
    // Goes through `as_const` to pick the const overload, as a plain call would recurse. Casting
    // const away is allowed because this object is not const here.
    return const_cast<Publication*>(std::as_const(*this).remembered(changeCount));
}

// Needs a current selection; callers check `selection_` first. Each result is entered in `reads`
// before the owner is asked, as the request may settle it at once when no pipe can be made.
void WaylandDataControlClipboard::receiveCurrent(Reads& reads, const std::vector<std::string>& types)
{
    for (const auto& type : types) {
        if (!declaresPasteboardType(selection_->types, type) || reads.contains(type)) {
            continue;
        }
        auto result = SharedResult<ClipboardRead>::make();
        reads.emplace(type, result);
        receive(type, result);
    }
}

std::shared_ptr<WaylandDataControlClipboard::PipeRead> WaylandDataControlClipboard::askOwner(const Offer& offer,
                                                                                             const std::string& type)
{
    auto read = std::make_shared<PipeRead>();
    int ends[2] = {-1, -1};
    // On failure the returned PipeRead holds no read, which readAnswer treats as an empty answer.
    // O_CLOEXEC keeps programs started meanwhile from inheriting the write end, which would hold
    // the pipe open after the owner is done.
    if (connection_.failed() || ::pipe2(ends, O_CLOEXEC) != 0) {
        return read;
    }
    // Only this process's end is non-blocking: owners write a copy in one call (Qt's do),
    // which a non-blocking end would cut at the pipe's capacity.
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    // Refused past the system's limit for pipes; the default capacity serves then.
    ::fcntl(ends[0], F_SETPIPE_SZ, pipeCapacity);
    offer.protocol.receive(offer.proxy, type.c_str(), ends[1]);
    // The request carries a copy of the write end, sent with it.
    connection_.flush();
    ::close(ends[1]);
    // This process's write end is closed by now, so the end of the data is seen when the owner
    // closes its own. The read end is not closed here but goes to the reader.
    read->read = pipeReader_.read(ends[0], limits_);
    return read;
}

void WaylandDataControlClipboard::receive(const std::string& type, const Read& result)
{
    readAnswer(askOwner(*selection_, type), result);
}

void WaylandDataControlClipboard::readAnswer(std::shared_ptr<PipeRead> read, const Read& result)
{
    // Settled at once with an empty answer, so that whoever awaits the type is not left waiting.
    if (!read->read) {
        result->succeed(ClipboardRead{});
        return;
    }
    // The read is wanted until it ends.
    auto pipeRead = read->read;
    // The callback owns the PipeRead, so its destructor cannot abandon the read while the callback
    // is still held. The call goes through the separate `pipeRead` because `read` is moved into
    // the callback.
    pipeRead->whenRead([result, read = std::move(read)](ClipboardRead answer) { result->succeed(std::move(answer)); });
    // A QCoro task starts at once and goes on after its task object is gone, so leaving this scope
    // does not cancel the wait for the answer.
    QCoro::Task<> bounding = keepWithinLimitOnceRead(this, guard_.watcher(), result);
}
