#include "linux/x11/X11Clipboard.h"

#include "DoubleCopyKit/ConcealedCopyMarker.h"
#include "DoubleCopyKit/CopiedTextFingerprint.h"
#include "linux/x11/X11SelectionReader.h"
#include "linux/x11/XcbReply.h"

#include <xcb/xfixes.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

// Targets that describe the conversion itself rather than the content.
constexpr std::array<std::string_view, 5> conversionTargets{"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS",
                                                            "DELETE"};

// The targets a publication's content is compared by, first match wins; the file
// list only when no text is offered.
constexpr std::array<const char*, 6> comparedTargets{
    "UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT", "text/plain", "text/uri-list"};

} // namespace

X11Clipboard::X11Clipboard(XcbConnection& connection, Clock& clock, ReadLimits limits,
                           X11ServerTimeline::SuspendedTime suspendedTime)
    : connection_(connection), clock_(clock), patientReply_(limits.read), byteLimit_(limits.bytes),
      clipboard_(connection.atom("CLIPBOARD")), resourceIdMask_(xcb_get_setup(connection.get())->resource_id_mask),
      serverTimeline_(clock, std::move(suspendedTime))
{
    auto* xcb = connection_.get();
    const auto* xfixes = xcb_get_extension_data(xcb, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present) {
        throw XcbConnection::Error("The X server has no XFixes extension.");
    }
    const XcbReply<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(xcb, xcb_xfixes_query_version(xcb, 5, 0), nullptr), &std::free);
    if (!version || version->major_version < 1) {
        throw XcbConnection::Error("The X server's XFixes extension is too old.");
    }
    selectionNotifyEvent_ = static_cast<std::uint8_t>(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);

    watchWindow_ = xcb_generate_id(xcb);
    xcb_create_window(xcb, XCB_COPY_FROM_PARENT, watchWindow_, connection_.rootWindow(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    reader_ = std::make_unique<X11SelectionReader>(connection_, clock_, clipboard_, limits);
    subscription_ = connection_.subscribe([this](const xcb_generic_event_t& event) { handle(event); });
    xcb_xfixes_select_selection_input(xcb, watchWindow_, clipboard_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // Asked after subscribing, so no change of owner falls between the two.
    const XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(xcb, xcb_get_selection_owner(xcb, clipboard_), nullptr), &std::free);
    owner_ = owner ? owner->owner : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}

X11Clipboard::~X11Clipboard()
{
    subscription_ = {};
    reader_.reset();
    xcb_destroy_window(connection_.get(), watchWindow_);
    connection_.flush();
}

std::int64_t X11Clipboard::changeCount() const
{
    return publishedChangeCount.value();
}

std::string X11Clipboard::name() const
{
    return "CLIPBOARD";
}

QCoro::Task<std::vector<std::string>> X11Clipboard::types()
{
    if (owner_ == XCB_WINDOW_NONE) {
        co_return std::vector<std::string>();
    }
    auto names = co_await publishedTypes(changeCount());
    co_return names ? std::vector<std::string>(std::move(*names)) : std::vector<std::string>();
}

QCoro::Task<std::optional<std::string>> X11Clipboard::data(std::string type)
{
    if (owner_ == XCB_WINDOW_NONE) {
        co_return std::optional<std::string>();
    }
    co_return co_await publishedData(changeCount(), std::move(type));
}

Subscription X11Clipboard::observeChangeCount(std::function<void(std::int64_t)> observer)
{
    return publishedChangeCount.observe(
        [observer = std::move(observer)](const std::int64_t& changeCount) { observer(changeCount); });
}

std::optional<Clock::Instant> X11Clipboard::announcementTime(std::int64_t changeCount) const
{
    const auto* publication = counted(changeCount);
    return publication ? std::optional<Clock::Instant>(publication->announcedAt) : std::nullopt;
}

std::optional<PublicationInputTimes> X11Clipboard::inputTimes(std::int64_t changeCount) const
{
    const auto* publication = counted(changeCount);
    if (!publication) {
        return std::nullopt;
    }
    return publication->inputTimes;
}

QCoro::Task<X11Clipboard::Types> X11Clipboard::publishedTypes(std::int64_t changeCount)
{
    const auto watcher = guard_.watcher();
    bool askedAlready = false;
    if (const auto* publication = counted(changeCount)) {
        const auto ownerChange = publication->ownerChange;
        const auto snapshot = publication->snapshot;
        const auto announcedAgain = publication->announcedAgain;
        auto names = co_await SharedResult<Types>::value(snapshot->types);
        if ((names && !names->empty()) || !watcher.isAlive()) {
            co_return names;
        }
        if (announcedAgain) {
            co_return co_await SharedResult<Types>::value(announcedAgain->types);
        }
        if (names) {
            co_return names;
        }
        if (sameOwnersNextCopy(changeCount)) {
            co_return co_await publishedTypes(changeCount + 1);
        }
        askedAlready = ownerChange == ownerChanges_;
    }
    // Asked again only of a new owner of the same publication (a clipboard manager that
    // took it over), or of the owner the clipboard had before it was watched.
    if (changeCount != this->changeCount() || owner_ == XCB_WINDOW_NONE || askedAlready) {
        co_return Types();
    }
    co_return co_await readTargetNames(ownerTime_);
}

QCoro::Task<X11Clipboard::Bytes> X11Clipboard::publishedData(std::int64_t changeCount, std::string type)
{
    const auto watcher = guard_.watcher();
    // Whether the owner that holds the publication now was asked already.
    bool askedAlready = false;
    // Whether the read ended empty because the clipboard changed hands meanwhile.
    bool replacedWhileRead = false;
    std::shared_ptr<Snapshot> snapshot;
    if (const auto* publication = counted(changeCount)) {
        snapshot = publication->snapshot;
        // Nothing is asked of it before its targets show whether it is concealed.
        co_await SharedResult<Types>::settlement(snapshot->types);
        if (!watcher.isAlive()) {
            co_return Bytes();
        }
        const auto read = snapshot->data.find(type);
        if (read != snapshot->data.end()) {
            const auto ownerChange = publication->ownerChange;
            const auto askedAt = clock_.now();
            auto value = co_await SharedResult<ClipboardRead>::value(read->second);
            if (value.bytes || value.tooLarge || !watcher.isAlive()) {
                co_return std::move(value.bytes);
            }
            // An owner that let the first request go unanswered is not asked again; one that
            // answered it with nothing at once (as some do while they take the clipboard) is.
            askedAlready = ownerChange == ownerChanges_ && clock_.now() - askedAt >= replyLimit;
            // A large copy still arriving when its window copies again is cut off there; known
            // here before the snapshot may have marked it.
            replacedWhileRead = ownerChange != ownerChanges_;
        }
        if (snapshot->concealed) {
            co_return Bytes();
        }
        if (const auto announcedAgain = publication->announcedAgain) {
            co_await SharedResult<Types>::settlement(announcedAgain->types);
            const auto read = announcedAgain->data.find(type);
            if (!watcher.isAlive() || announcedAgain->concealed || read == announcedAgain->data.end()) {
                co_return Bytes();
            }
            co_return (co_await SharedResult<ClipboardRead>::value(read->second)).bytes;
        }
        if (sameOwnersNextCopy(changeCount, replacedWhileRead)) {
            co_return co_await publishedData(changeCount + 1, std::move(type));
        }
        if (snapshot->released) {
            co_return Bytes();
        }
    }
    if (changeCount != this->changeCount() || owner_ == XCB_WINDOW_NONE || type.empty() || askedAlready) {
        co_return Bytes();
    }
    auto read = ClipboardRead::of(co_await reader_->convert(connection_.atom(type), ownerTime_), byteLimit_);
    if (read.tooLarge && watcher.isAlive() && snapshot) {
        auto result = SharedResult<ClipboardRead>::make();
        result->succeed(read);
        snapshot->data.insert_or_assign(type, std::move(result));
    }
    co_return std::move(read.bytes);
}

bool X11Clipboard::publishedDataTooLarge(std::int64_t changeCount, const std::string& type) const
{
    const auto* publication = counted(changeCount);
    if (!publication) {
        return false;
    }
    const auto& data = publication->snapshot->data;
    const auto read = data.find(type);
    const auto* value = read == data.end() ? nullptr : read->second->settledValue();
    return value && value->tooLarge;
}

void X11Clipboard::releaseContents(std::int64_t throughChangeCount)
{
    for (auto& [changeCount, publication] : remembered_) {
        if (changeCount <= throughChangeCount) {
            release(*publication.snapshot);
            if (publication.announcedAgain) {
                release(*publication.announcedAgain);
            }
        }
    }
}

bool X11Clipboard::publishedConcealed(std::int64_t changeCount) const
{
    const auto* publication = counted(changeCount);
    return publication && publication->snapshot->concealed;
}

void X11Clipboard::release(Snapshot& snapshot)
{
    snapshot.data.clear();
    snapshot.released = true;
}

std::size_t X11Clipboard::keptBytes() const
{
    std::size_t total = 0;
    for (const auto& [changeCount, publication] : remembered_) {
        total += ClipboardRead::keptBytes(publication.snapshot->data);
        if (publication.announcedAgain) {
            total += ClipboardRead::keptBytes(publication.announcedAgain->data);
        }
    }
    return total;
}

void X11Clipboard::keepWithinLimit()
{
    std::size_t total = 0;
    for (auto entry = remembered_.rbegin(); entry != remembered_.rend(); ++entry) {
        auto& snapshot = *entry->second.snapshot;
        total += ClipboardRead::keptBytes(snapshot.data);
        if (const auto& again = entry->second.announcedAgain) {
            total += ClipboardRead::keptBytes(again->data);
        }
        if (total > keptBytesLimit && entry != remembered_.rbegin()) {
            release(snapshot);
            if (const auto& again = entry->second.announcedAgain) {
                release(*again);
            }
        }
    }
}

void X11Clipboard::setTypesReadOnAnnouncement(TypeSelection selection)
{
    typesReadOnAnnouncement_ = std::move(selection);
}

void X11Clipboard::setDoubleCopyThreshold(double seconds)
{
    takeoverMilliseconds_ = static_cast<std::uint32_t>(std::clamp(seconds, 0.0, 60.0) * 1000);
}

std::size_t X11Clipboard::undecidedPublicationCount() const
{
    return undecided_.size();
}

void X11Clipboard::handle(const xcb_generic_event_t& event)
{
    if ((event.response_type & 0x7f) != selectionNotifyEvent_) {
        return;
    }
    const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
    if (notify.window != watchWindow_ || notify.selection != clipboard_) {
        return;
    }
    ++ownerChanges_;
    reader_->selectionOwnerChanged(event.full_sequence);
    if (notify.subtype != XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER || notify.owner == XCB_WINDOW_NONE) {
        owner_ = XCB_WINDOW_NONE;
        ownerTime_ = XCB_CURRENT_TIME;
        lastAnnounced_.reset();
        return;
    }
    // Another window taking the clipboard within the takeover window of the window before
    // may be a clipboard manager taking that copy over.
    std::shared_ptr<const Snapshot> mayTakeOver;
    if (latestOwned_ && latestOwned_->owner != notify.owner
        && static_cast<std::uint32_t>(notify.timestamp - latestOwned_->serverTime) <= takeoverMilliseconds_) {
        mayTakeOver = latestOwned_->snapshot.lock();
    }
    owner_ = notify.owner;
    ownerTime_ = notify.selection_timestamp;
    SecretTrail trail{
        .before = std::exchange(secretAfterLatest_, SharedResult<SecretHolder>::make()),
        .after = secretAfterLatest_,
        .owner = clientOf(notify.owner),
        .focused = focusedClient(),
    };

    // Read at once, while this owner still holds the clipboard: so the publication can
    // be read after a newer one, and a takeover by a clipboard manager compared with it.
    Publication publication{
        .owner = notify.owner,
        .serverTime = notify.timestamp,
        .ownerTime = notify.selection_timestamp,
        .announcedAt = placeCopy(notify),
        .ownerChange = ownerChanges_,
        .inputTimes = PublicationInputTimes{.copiedAt = notify.selection_timestamp, .announcedAt = notify.timestamp},
        .snapshot = std::make_shared<Snapshot>(),
        .mayTakeOver = std::move(mayTakeOver),
        .secretTrail = trail,
    };
    // Toolkits take the clipboard at the newest time they know, which a window busy making
    // one copy has moved past the key press of the next by the time it turns to it.
    if (lastAnnounced_ && lastAnnounced_->owner == publication.owner
        && static_cast<std::int32_t>(publication.ownerTime - lastAnnounced_->serverTime)
               <= static_cast<std::int32_t>(waitingCopyMilliseconds)) {
        publication.waitedForPrevious = true;
        publication.announcedAt = lastAnnounced_->announcedAt;
        publication.inputTimes = lastAnnounced_->inputTimes;
    }
    QCoro::Task<> reading = readSnapshot(guard_.watcher(), ownerTime_, ownerChanges_, publication.snapshot,
                                         publication.mayTakeOver, std::move(trail));
    latestOwned_ =
        OwnerChange{.owner = publication.owner, .serverTime = publication.serverTime, .snapshot = publication.snapshot};
    lastAnnounced_ = publication;
    lastAnnounced_->snapshot.reset();
    if (announcesAgain(publication)) {
        for (auto& [changeCount, remembered] : remembered_) {
            if (remembered.ownerChange == lastCounted_->ownerChange) {
                remembered.announcedAgain = publication.snapshot;
            }
        }
        return;
    }
    undecided_.push_back(std::move(publication));
    decideQueued();
}

bool X11Clipboard::announcesAgain(const Publication& publication) const
{
    return undecided_.empty() && lastCounted_ && lastCounted_->ownerChange + 1 == publication.ownerChange
           && lastCounted_->owner == publication.owner
           && static_cast<std::uint32_t>(publication.serverTime - lastCounted_->serverTime) <= announcedAgainMilliseconds
           && static_cast<std::uint32_t>(std::abs(static_cast<std::int32_t>(publication.ownerTime - lastCounted_->ownerTime)))
                  <= announcedAgainMilliseconds;
}

Clock::Instant X11Clipboard::placeCopy(const xcb_xfixes_selection_notify_event_t& notify)
{
    const auto changedAt = serverTimeline_.place(notify.timestamp);
    // How long after the time its owner gave the change was made.
    const auto late = static_cast<std::int32_t>(notify.timestamp - notify.selection_timestamp);
    const bool afterPreviousChange =
        !latestOwned_ || static_cast<std::int32_t>(notify.selection_timestamp - latestOwned_->serverTime) >= 0;
    const Clock::Instant placed = late <= 0 || !afterPreviousChange
                                      ? changedAt
                                      : Clock::Instant{changedAt.sinceStart - std::chrono::milliseconds(late)};
    // The timeline's offset only shrinks as events come in less late: a copy handed over while
    // this thread was held up may have been placed later than its server time says, and the
    // next copy never lies before it.
    return lastAnnounced_ ? std::max(placed, lastAnnounced_->announcedAt) : placed;
}

void X11Clipboard::decideQueued()
{
    while (!deciding_ && !undecided_.empty()) {
        const Publication next = undecided_.front();
        if (!mayBeManagerTakeover(next)) {
            undecided_.pop_front();
            count(next);
            continue;
        }
        // The candidate stays first in the queue, and the count where it is, until decided.
        deciding_ = true;
        QCoro::Task<> deciding = decideTakeover(guard_.watcher(), next, *lastCounted_);
    }
}

bool X11Clipboard::mayBeManagerTakeover(const Publication& publication) const
{
    // The same window taking the clipboard again is a new copy in that application.
    return lastCounted_ && publication.owner != lastCounted_->owner
           && static_cast<std::uint32_t>(publication.serverTime - lastCounted_->serverTime) <= takeoverMilliseconds_;
}

void X11Clipboard::count(const Publication& publication)
{
    // Once counted, what it may have taken over no longer matters, and its bytes may not be kept.
    Publication counted = publication;
    counted.mayTakeOver.reset();
    lastCounted_ = counted;
    const auto changeCount = publishedChangeCount.value() + 1;
    remembered_.emplace_back(changeCount, std::move(counted));
    while (remembered_.size() > rememberedPublications) {
        remembered_.pop_front();
    }
    publishedChangeCount = changeCount;
}

bool X11Clipboard::sameOwnersNextCopy(std::int64_t changeCount, bool replacedWhileRead) const
{
    const auto* publication = counted(changeCount);
    const auto* next = counted(changeCount + 1);
    return publication && next && (publication->snapshot->replacedUnread || replacedWhileRead)
           && next->owner == publication->owner
           && (next->waitedForPrevious
               || static_cast<std::uint32_t>(next->serverTime - publication->serverTime) <= takeoverMilliseconds_);
}

const X11Clipboard::Publication* X11Clipboard::counted(std::int64_t changeCount) const
{
    const auto found = std::find_if(remembered_.begin(), remembered_.end(),
                                    [changeCount](const auto& entry) { return entry.first == changeCount; });
    return found == remembered_.end() ? nullptr : &found->second;
}

QCoro::Task<> X11Clipboard::decideTakeover(LifetimeGuard::Watcher watcher, Publication candidate, Publication previous)
{
    auto candidateContent = co_await SharedResult<std::optional<Content>>::value(candidate.snapshot->content);
    if (!watcher.isAlive()) {
        co_return;
    }
    if (!candidateContent && !candidate.snapshot->replacedUnread && candidate.ownerChange == ownerChanges_) {
        // Still the owner, but its answers did not come in time: a clipboard manager on a
        // busy machine can be that late. It is asked again and given all the time a read
        // has, so whether it is folded depends on what it offers, not on how busy the
        // machine was; one that never answers is counted.
        auto again = std::make_shared<Snapshot>();
        QCoro::Task<> reading = readSnapshot(watcher, candidate.ownerTime, candidate.ownerChange, again,
                                             candidate.mayTakeOver, candidate.secretTrail, patientReply_);
        candidateContent = co_await SharedResult<std::optional<Content>>::value(again->content);
        if (!watcher.isAlive()) {
            co_return;
        }
        candidate.snapshot = again;
    }
    const auto previousContent = co_await SharedResult<std::optional<Content>>::value(previous.snapshot->content);
    if (!watcher.isAlive()) {
        co_return;
    }
    // A takeover offers content read from both and found identical. Content that one of
    // them did not give while it held the clipboard may belong to a real copy; but one
    // replaced before it could answer (a manager taking a copy over just as the
    // application copies again) can be told from neither, and counted it would only make
    // the next copy look like more than one publication. The candidate then stands in
    // for the copy before it, which is read from it.
    const bool folded = candidateContent && previousContent ? *candidateContent == *previousContent
                        : !candidateContent                 ? candidate.snapshot->replacedUnread
                                                            : previous.snapshot->replacedUnread;
    undecided_.pop_front();
    deciding_ = false;
    if (!folded) {
        count(candidate);
    }
    decideQueued();
}

QCoro::Task<> X11Clipboard::readSnapshot(LifetimeGuard::Watcher watcher, xcb_timestamp_t time,
                                         std::uint64_t ownerChange, std::shared_ptr<Snapshot> snapshot,
                                         std::shared_ptr<const Snapshot> mayTakeOver, SecretTrail trail,
                                         std::optional<Clock::Duration> reply)
{
    // Nothing but the targets is asked before they show the copy is no secret. An application
    // that copies again before it has answered refuses requests timed before its newer copy:
    // such a copy is read from that next one (`sameOwnersNextCopy`).
    const Types names = co_await readTargetNames(time, reply);
    // Settled once the change of owner before has read its targets, which were asked first.
    const SecretHolder secretBefore = co_await SharedResult<SecretHolder>::value(trail.before);
    if (!watcher.isAlive()) {
        // Those waiting end too.
        trail.after->succeed(secretBefore);
        snapshot->types->succeed(Types());
        snapshot->content->succeed(std::optional<Content>());
        co_return;
    }
    const bool marked = names && ConcealedCopyMarker::isDeclaredIn(*names);
    // Any copy after a secret but the person's own next one: a clipboard manager taking the
    // secret over, however late, without the marker.
    bool concealed = marked || (secretBefore && !madeByFocusedProgram(trail, *secretBefore));
    if (!concealed && names && mayTakeOver) {
        // The targets of the copy before were asked first, and have mostly come.
        co_await SharedResult<Types>::settlement(mayTakeOver->types);
        if (!watcher.isAlive()) {
            trail.after->succeed(secretBefore);
            co_return;
        }
        concealed = mayTakeOver->concealed;
    }
    // A copy whose targets did not come tells nothing: what held before it still holds.
    trail.after->succeed(marked                 ? SecretHolder(trail.owner)
                         : concealed || !names ? secretBefore
                                               : SecretHolder());
    if (!names) {
        snapshot->replacedUnread = ownerChanges_ != ownerChange;
        snapshot->types->succeed(Types());
        snapshot->content->succeed(std::optional<Content>());
        co_return;
    }
    if (concealed) {
        // Nothing more is asked of a secret, or of a manager's takeover of one.
        snapshot->concealed = true;
        snapshot->types->succeed(names);
        snapshot->content->succeed(Content{.target = std::string(ConcealedCopyMarker::type),
                                           .types = std::set<std::string>(names->begin(), names->end())});
        co_return;
    }
    snapshot->types->succeed(names);

    auto chosen = typesReadOnAnnouncement_ ? typesReadOnAnnouncement_(*names) : std::vector<std::string>();
    const auto compared = std::find_if(comparedTargets.begin(), comparedTargets.end(), [&](const char* target) {
        return std::find(names->begin(), names->end(), target) != names->end();
    });
    if (compared != comparedTargets.end() && std::find(chosen.begin(), chosen.end(), *compared) == chosen.end()) {
        chosen.emplace_back(*compared);
    }
    // Once another owner has taken over, only what was asked already is this owner's.
    const bool stillOwner = ownerChanges_ == ownerChange;
    // All at once: the owner may be replaced a moment later.
    for (const auto& type : chosen) {
        if (stillOwner) {
            auto result = SharedResult<ClipboardRead>::make();
            snapshot->data.emplace(type, result);
            QCoro::Task<> reading = readInto(watcher, connection_.atom(type), time, result, reply);
        }
    }

    if (compared != comparedTargets.end()) {
        const auto read = snapshot->data.find(*compared);
        // Held here: the snapshot may let go of its bytes meanwhile.
        const Read result = read != snapshot->data.end() ? read->second : nullptr;
        const ClipboardRead* value = nullptr;
        if (result) {
            // Looked at where it is kept: a large copy is not copied to be compared.
            co_await SharedResult<ClipboardRead>::settlement(result);
            value = result->settledValue();
        }
        const bool readWhole = value && value->bytes;
        const bool tooLarge = value && value->tooLarge;
        snapshot->replacedUnread = !readWhole && !tooLarge && watcher.isAlive() && ownerChanges_ != ownerChange;
        snapshot->content->succeed(readWhole  ? std::optional<Content>(Content{
                                        .target = *compared, .digest = CopiedTextFingerprint::make(*value->bytes)})
                                   : tooLarge ? std::optional<Content>(Content{.target = *compared, .tooLarge = true})
                                              : std::optional<Content>());
        co_return;
    }
    std::set<std::string> imageTypes;
    std::copy_if(names->begin(), names->end(), std::inserter(imageTypes, imageTypes.end()),
                 [](const std::string& name) { return name.starts_with("image/"); });
    snapshot->content->succeed(Content{.types = imageTypes.empty() ? std::set<std::string>(names->begin(), names->end())
                                                                   : std::move(imageTypes)});
}

QCoro::Task<> X11Clipboard::readInto(LifetimeGuard::Watcher watcher, xcb_atom_t target, xcb_timestamp_t time,
                                     Read result, std::optional<Clock::Duration> reply)
{
    // Called while the clipboard exists; it may be gone once the owner answers.
    const auto byteLimit = byteLimit_;
    std::optional<std::string> bytes;
    if (watcher.isAlive()) {
        bytes = co_await reader_->convert(target, time, reply);
    }
    result->succeed(ClipboardRead::of(std::move(bytes), byteLimit));
    if (watcher.isAlive() && result->settledValue()->keptBytes() > 0) {
        keepWithinLimit();
    }
}

QCoro::Task<X11Clipboard::Types> X11Clipboard::readTargetNames(xcb_timestamp_t time,
                                                               std::optional<Clock::Duration> reply)
{
    const auto watcher = guard_.watcher();
    const auto bytes = co_await reader_->convert(connection_.atom("TARGETS"), time, reply);
    if (!watcher.isAlive() || !bytes) {
        co_return Types();
    }
    std::vector<xcb_atom_t> atoms(bytes->size() / sizeof(xcb_atom_t));
    std::memcpy(atoms.data(), bytes->data(), atoms.size() * sizeof(xcb_atom_t));
    std::erase(atoms, XCB_ATOM_NONE);
    auto names = atomNames(atoms);
    std::erase_if(names, [](const std::string& name) {
        return name.empty()
               || std::find(conversionTargets.begin(), conversionTargets.end(), name) != conversionTargets.end();
    });
    co_return Types(std::move(names));
}

std::vector<std::string> X11Clipboard::atomNames(const std::vector<xcb_atom_t>& atoms)
{
    auto* xcb = connection_.get();
    // Unknown names are asked for all at once, then the replies collected.
    std::vector<std::pair<xcb_atom_t, xcb_get_atom_name_cookie_t>> requests;
    for (const xcb_atom_t atom : atoms) {
        if (!atomNames_.contains(atom) && std::none_of(requests.begin(), requests.end(), [&](const auto& request) {
                return request.first == atom;
            })) {
            requests.emplace_back(atom, xcb_get_atom_name(xcb, atom));
        }
    }
    for (const auto& [atom, cookie] : requests) {
        const XcbReply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(xcb, cookie, nullptr), &std::free);
        if (reply) {
            atomNames_.emplace(atom, std::string(xcb_get_atom_name_name(reply.get()),
                                                 static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get()))));
        }
    }
    std::vector<std::string> names;
    names.reserve(atoms.size());
    for (const xcb_atom_t atom : atoms) {
        const auto found = atomNames_.find(atom);
        names.push_back(found == atomNames_.end() ? std::string() : found->second);
    }
    return names;
}

X11Clipboard::Client X11Clipboard::clientOf(xcb_window_t window) const
{
    return window & ~resourceIdMask_;
}

std::optional<X11Clipboard::Client> X11Clipboard::focusedClient()
{
    auto* xcb = connection_.get();
    const XcbReply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr),
                                                      &std::free);
    if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT) {
        return std::nullopt;
    }
    // The root window is the server's own: no program has the keyboard.
    const auto client = clientOf(focus->focus);
    return client == clientOf(connection_.rootWindow()) ? std::nullopt : std::optional<Client>(client);
}

std::optional<X11Clipboard::Client> X11Clipboard::windowManagerClient()
{
    auto* xcb = connection_.get();
    const XcbReply<xcb_get_property_reply_t> check(
        xcb_get_property_reply(xcb,
                               xcb_get_property(xcb, 0, connection_.rootWindow(),
                                                connection_.atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1),
                               nullptr),
        &std::free);
    if (!check || check->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(check.get()) != sizeof(xcb_window_t)) {
        return std::nullopt;
    }
    return clientOf(*static_cast<const xcb_window_t*>(xcb_get_property_value(check.get())));
}

bool X11Clipboard::madeByFocusedProgram(const SecretTrail& trail, Client secretOwner)
{
    if (trail.focused) {
        return trail.owner == *trail.focused;
    }
    // No window has the keyboard: on GNOME, while a native window has it, whose copies the window
    // manager's own window owns. The person copies there, or in the program that copied the secret.
    const auto windowManager = windowManagerClient();
    return trail.owner == secretOwner || (windowManager && trail.owner == *windowManager);
}
