/*
 * Watches the clipboard's change count on a timer and reports when two matching copies follow
 * closely enough to form a double copy. An announcement samples the keyboard at once; a tick then
 * starts poll, which walks the unobserved counts oldest first, reads them, filters out repeats and
 * passes the rest to detector_, whose verdict may call the trigger handler. An optional second
 * timer reports raw count changes for diagnostics. Reads suspend, so the coroutines check a
 * lifetime watcher before touching the monitor again, and polling_ and capturing_ keep runs from
 * overlapping.
 */
#include "DoubleCopyKit/PasteboardDoubleCopyMonitor.h"

#include "DoubleCopyKit/PasteboardPayloadResolver.h"
#include "Support/DetachedTask.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <string_view>
#include <variant>

namespace {

// One publication of the clipboard, as the resolvers read it: its types as read, and
// its bytes as the clipboard kept or reads them.
class PublicationContents final : public Pasteboard {
public:
    PublicationContents(Pasteboard& pasteboard, std::int64_t changeCount, std::vector<std::string> types)
        : pasteboard_(pasteboard), changeCount_(changeCount), types_(std::move(types))
    {
    }

    std::int64_t changeCount() const override { return changeCount_; }
    std::string name() const override { return pasteboard_.name(); }
    QCoro::Task<std::vector<std::string>> types() override { co_return std::vector<std::string>(types_); }
    // Bound to the stored count, so a resolver that asks for "the current data" still gets this
    // publication's bytes after a newer one has replaced it.
    QCoro::Task<std::optional<std::string>> data(std::string type) override
    {
        return pasteboard_.publishedData(changeCount_, std::move(type));
    }
    // A fixed publication has no later changes to announce, so the observer is dropped and an
    // empty subscription returned.
    Subscription observeChangeCount(std::function<void(std::int64_t)>) override { return Subscription(); }
    std::optional<Clock::Instant> announcementTime(std::int64_t changeCount) const override
    {
        return pasteboard_.announcementTime(changeCount);
    }
    QCoro::Task<std::optional<std::vector<std::string>>> publishedTypes(std::int64_t changeCount) override
    {
        return pasteboard_.publishedTypes(changeCount);
    }
    QCoro::Task<std::optional<std::string>> publishedData(std::int64_t changeCount, std::string type) override
    {
        return pasteboard_.publishedData(changeCount, std::move(type));
    }
    void setTypesReadOnAnnouncement(TypeSelection) override {}
    void setDoubleCopyConfiguration(const DoubleCopyConfiguration&) override {}
    bool publishedDataTooLarge(std::int64_t changeCount, const std::string& type) const override
    {
        return pasteboard_.publishedDataTooLarge(changeCount, type);
    }

private:
    Pasteboard& pasteboard_;
    std::int64_t changeCount_;
    std::vector<std::string> types_;
};

// Publications announced but not yet observed whose keyboard state is kept; a monitor
// that falls further behind counts only the state at the tick for the oldest.
constexpr std::size_t rememberedAnnouncements = 64;

double secondsSinceStart(Clock::Instant instant)
{
    return std::chrono::duration<double>(instant.sinceStart).count();
}

} // namespace

// The detector and the diagnostic counts begin at the clipboard's present count, so what it
// already holds is not taken for a new copy. start() sets them again, because time may pass
// between construction and starting.
PasteboardDoubleCopyMonitor::PasteboardDoubleCopyMonitor(DoubleCopyConfiguration configuration, Ports ports,
                                                         bool capturesRawMutations, DiagnosticHandler onDiagnosticEvent,
                                                         TriggerHandler onTrigger)
    : configuration_(configuration), ports_(std::move(ports)),
      sourceResolver_(std::make_shared<PasteboardCopySourceResolver>(ports_.applications)),
      capturesRawMutations_(capturesRawMutations), onDiagnosticEvent_(std::move(onDiagnosticEvent)),
      onTrigger_(std::move(onTrigger)), detector_(ports_.pasteboard.changeCount(), configuration.doubleCopyThreshold()),
      rawDiagnosticChangeCount_(ports_.pasteboard.changeCount()),
      detectorDiagnosticChangeCount_(rawDiagnosticChangeCount_), startChangeCount_(rawDiagnosticChangeCount_),
      reoffers_(configuration.doubleCopyThreshold())
{
    ports_.keyboard.setFollowsKeyEvents(static_cast<bool>(onDiagnosticEvent_));
    ports_.pasteboard.setTypesReadOnAnnouncement(&typesReadOnAnnouncement);
    ports_.pasteboard.setDoubleCopyConfiguration(configuration_);
}

// Picks at most one file type, one image type and one text type, plus the source declaration, so
// the read made on announcement stays small. For example, an owner declaring "text/uri-list" and
// "x-special/gnome-copied-files" has just the first of them read. The result is empty when nothing
// declared is of use here.
std::vector<std::string> PasteboardDoubleCopyMonitor::typesReadOnAnnouncement(const std::vector<std::string>& declared)
{
    std::vector<std::string> chosen;
    // Skips a type the owner did not declare, so callers may pass candidates untested, and one
    // already chosen, so it is not read twice.
    const auto choose = [&](std::string_view type) {
        if (declaresPasteboardType(declared, type) && !declaresPasteboardType(chosen, type)) {
            chosen.emplace_back(type);
        }
    };
    choose(declaresPasteboardType(declared, "text/uri-list") ? "text/uri-list" : "x-special/gnome-copied-files");
    if (const auto image = PasteboardPayloadResolver::imageType(declared)) {
        choose(*image);
    }
    // Searches in the order of textTypes, not the owner's: the resolver's preferred type wins even
    // when the owner lists it last.
    const auto text =
        std::find_if(std::begin(PasteboardPayloadResolver::textTypes), std::end(PasteboardPayloadResolver::textTypes),
                     [&](std::string_view type) { return declaresPasteboardType(declared, type); });
    if (text != std::end(PasteboardPayloadResolver::textTypes)) {
        choose(*text);
    }
    choose(PasteboardCopySourceResolver::sourceApplicationType);
    return chosen;
}

PasteboardDoubleCopyMonitor::~PasteboardDoubleCopyMonitor()
{
    stop();
    if (onDiagnosticEvent_) {
        ports_.keyboard.setFollowsKeyEvents(false);
    }
}

void PasteboardDoubleCopyMonitor::start()
{
    // A running poll timer marks the monitor as started; a second call must not reset the detector
    // and lose a pending first copy.
    if (pollTimer_) {
        return;
    }
    // One reading of the count serves as baseline for the detector and both diagnostics, so they
    // agree on where watching began. Copies made while the monitor was stopped are thereby left
    // out.
    const auto changeCount = ports_.pasteboard.changeCount();
    detector_ = DoubleCopyDetector(changeCount, configuration_.doubleCopyThreshold());
    rawDiagnosticChangeCount_ = changeCount;
    detectorDiagnosticChangeCount_ = changeCount;
    startChangeCount_ = changeCount;
    activityBound_ = ActivityCopyBound();
    reoffers_ = CopyReoffers(configuration_.doubleCopyThreshold());
    announcedEvidence_.clear();
    announcements_ =
        ports_.pasteboard.observeChangeCount([this](std::int64_t changeCount) { noteAnnouncement(changeCount); });
    scheduleTimer();
    scheduleDiagnosticTimerIfNeeded();
}

void PasteboardDoubleCopyMonitor::stop()
{
    // Dropped first, so no announcement adds evidence after the map is cleared.
    announcements_.reset();
    announcedEvidence_.clear();
    // An empty pollTimer_ is also the signal that ends a poll suspended in a read: its loop tests
    // the pointer before taking the next publication.
    if (pollTimer_) {
        pollTimer_->stop();
        pollTimer_.reset();
    }
    if (diagnosticTimer_) {
        diagnosticTimer_->stop();
        diagnosticTimer_.reset();
    }
}

void PasteboardDoubleCopyMonitor::updateConfiguration(DoubleCopyConfiguration configuration)
{
    if (configuration == configuration_) {
        return;
    }
    // Compared before configuration_ is overwritten; afterwards the two would be equal and the
    // timer would keep its old interval.
    const bool intervalChanged = configuration.pollingInterval() != configuration_.pollingInterval();
    configuration_ = configuration;
    detector_.updateThreshold(configuration.doubleCopyThreshold());
    reoffers_.setSpan(configuration.doubleCopyThreshold());
    ports_.pasteboard.setDoubleCopyConfiguration(configuration);
    // A stopped monitor has no timer to replace; start() will use the new interval.
    if (intervalChanged && pollTimer_) {
        pollTimer_->stop();
        pollTimer_.reset();
        scheduleTimer();
    }
}

void PasteboardDoubleCopyMonitor::scheduleTimer()
{
    pollTimer_ = ports_.makeTimer();
    pollTimer_->start(configuration_.pollingInterval(), [this] { pollTick(); });
}

void PasteboardDoubleCopyMonitor::scheduleDiagnosticTimerIfNeeded()
{
    // Needs both the raw-capture option and a handler to report to; the last test keeps a second
    // timer from being made.
    if (!capturesRawMutations_ || !onDiagnosticEvent_ || diagnosticTimer_) {
        return;
    }
    diagnosticTimer_ = ports_.makeTimer();
    diagnosticTimer_->start(rawCaptureInterval, [this] { rawCaptureTick(); });
}

double PasteboardDoubleCopyMonitor::uptime() const
{
    return std::chrono::duration<double>(ports_.clock.now().sinceStart).count();
}

// Timestamps are taken from the announcement, so a slow read does not stretch the gap between two
// copies. When the announcement is not remembered, the present time stands in.
double PasteboardDoubleCopyMonitor::announcementUptime(std::int64_t changeCount) const
{
    const auto announced = ports_.pasteboard.announcementTime(changeCount);
    return announced ? secondsSinceStart(*announced) : uptime();
}

void PasteboardDoubleCopyMonitor::noteAnnouncement(std::int64_t changeCount)
{
    // Sampled at once: a person may let go of Control before the next tick.
    const auto times = ports_.pasteboard.inputTimes(changeCount);
    announcedEvidence_[changeCount] = Announced{
        .evidence = ports_.keyboard.capture(),
        .modifierDownAtCopy = times && ports_.keyboard.modifierDownAtCopy(*times),
    };
    // The map is ordered by change count, so erasing from the front drops the oldest publication
    // first.
    while (announcedEvidence_.size() > rememberedAnnouncements) {
        announcedEvidence_.erase(announcedEvidence_.begin());
    }
}

// Joins two samples with OR, signal by signal: a key counts as down if it was down at either
// moment. If Control was held at the announcement and released before the tick, the result still
// shows it held. Without a stored sample the tick's state is returned unchanged.
DoubleCopyInputEvidence PasteboardDoubleCopyMonitor::evidenceFor(std::int64_t changeCount,
                                                                 const DoubleCopyInputEvidence& atTick) const
{
    auto evidence = atTick;
    const auto announced = announcedEvidence_.find(changeCount);
    if (announced != announcedEvidence_.end()) {
        const auto& early = announced->second.evidence;
        evidence.appKitCommandActive = evidence.appKitCommandActive || early.appKitCommandActive;
        evidence.quartzCommandActive = evidence.quartzCommandActive || early.quartzCommandActive;
        evidence.cKeyPressed = evidence.cKeyPressed || early.cKeyPressed;
        evidence.leftCommandPressed = evidence.leftCommandPressed || early.leftCommandPressed;
        evidence.rightCommandPressed = evidence.rightCommandPressed || early.rightCommandPressed;
    }
    return evidence;
}

bool PasteboardDoubleCopyMonitor::modifierDownAtCopy(std::int64_t changeCount) const
{
    const auto announced = announcedEvidence_.find(changeCount);
    if (announced != announcedEvidence_.end()) {
        return announced->second.modifierDownAtCopy;
    }
    // Announced before the monitor watched, or no longer remembered.
    const auto times = ports_.pasteboard.inputTimes(changeCount);
    return times && ports_.keyboard.modifierDownAtCopy(*times);
}

// Starts at most one poll at a time. A change that comes while one is suspended needs no poll of
// its own, since the running loop reads the count again on each pass.
void PasteboardDoubleCopyMonitor::pollTick()
{
    const auto changeCount = ports_.pasteboard.changeCount();
    if (!detector_.requiresInspection(changeCount) || polling_) {
        return;
    }
    polling_ = true;
    // Runs at once up to its first read, so the keyboard is sampled inside this tick.
    QCoro::Task<> task = poll(this, lifetime_.watcher());
}

// Finds the end of a run of publications in which neighbours are closer than the polling interval.
// With an interval of 0.2 s and counts 5, 6 and 7 announced at 10.0, 10.1 and 10.6, a call for 5
// returns 6. Gaps are measured between neighbours, so a run as a whole may last longer than one
// interval. A forgotten announcement ends the run.
std::int64_t PasteboardDoubleCopyMonitor::lastFollowing(std::int64_t changeCount, std::int64_t latest) const
{
    auto& pasteboard = ports_.pasteboard;
    while (changeCount < latest) {
        const auto announced = pasteboard.announcementTime(changeCount);
        const auto following = pasteboard.announcementTime(changeCount + 1);
        if (!announced || !following
            || !(std::chrono::duration<double>(*following - *announced).count() < configuration_.pollingInterval())) {
            break;
        }
        ++changeCount;
    }
    return changeCount;
}

// Tells whether the publication after the group came within the double-copy threshold, counted
// from the group's first member. With a threshold of 0.5 s and a first member at 10.0, a successor
// at 10.4 qualifies and one at 10.6 does not. False when either time is not remembered, which
// includes having no successor yet.
bool PasteboardDoubleCopyMonitor::answeredByNext(std::int64_t firstChangeCount, std::int64_t changeCount) const
{
    const auto first = ports_.pasteboard.announcementTime(firstChangeCount);
    const auto following = ports_.pasteboard.announcementTime(changeCount + 1);
    return first && following
           && std::chrono::duration<double>(*following - *first).count() <= configuration_.doubleCopyThreshold();
}

// Decides whether a copy backed by session activity alone, with no key seen down, may count as the
// person's. It gives the bound three facts: when the copy was announced, when the one before it
// was, and whether it would complete the detector's pending pair.
bool PasteboardDoubleCopyMonitor::activityAdmits(std::int64_t firstChangeCount,
                                                 const std::optional<CopiedPasteboardPayload>& payload) const
{
    std::optional<double> previousAnnounced;
    // Publications up to the start count do not count as predecessors. If watching began at 7,
    // count 8 has none, while count 9 is compared with 8.
    if (firstChangeCount - 1 > startChangeCount_) {
        // A publication no longer remembered came in a flood of newer ones.
        const auto previous = ports_.pasteboard.announcementTime(firstChangeCount - 1);
        previousAnnounced = previous ? std::chrono::duration<double>(previous->sinceStart).count()
                                     : std::numeric_limits<double>::infinity();
    }
    const auto& pending = detector_.pendingSample();
    const auto announced = announcementUptime(firstChangeCount);
    // Sooner than the polling interval it is the same copy written again (a Wayland clipboard
    // folds such publications into one): two presses of the shortcut are never so close.
    const bool completesPendingCopy = pending && payload
                                      && DoubleCopyPayloadIdentity::from(*payload) == pending->payload
                                      && announced - pending->timestamp >= configuration_.pollingInterval();
    return activityBound_.admits(announced, previousAnnounced, completesPendingCopy);
}

bool PasteboardDoubleCopyMonitor::concealed(const Pasteboard& pasteboard, std::int64_t changeCount,
                                            const std::optional<std::vector<std::string>>& types)
{
    return pasteboard.publishedConcealed(changeCount) || (types && ConcealedCopyMarker::isDeclaredIn(*types));
}

// The types are held by reference across the suspension, so the caller must keep them alive until
// the task ends; contents lives in this coroutine's frame for the same span.
QCoro::Task<std::optional<CopiedPasteboardPayload>>
PasteboardDoubleCopyMonitor::payloadOf(Pasteboard& pasteboard, std::int64_t changeCount,
                                       const std::vector<std::string>& types)
{
    PublicationContents contents(pasteboard, changeCount, types);
    co_return co_await PasteboardPayloadResolver::resolve(contents, types);
}

// Reads the group firstChangeCount to changeCount as one copy. It works from its arguments alone,
// so it can finish after the monitor is gone; holding the resolver by shared pointer keeps that
// alive too. The result may be partial: no types, types without a payload, or concealed with types
// and no payload.
QCoro::Task<PasteboardDoubleCopyMonitor::Reading> PasteboardDoubleCopyMonitor::read(
    DoubleCopyInputEvidence evidence, Pasteboard& pasteboard, std::int64_t firstChangeCount, std::int64_t changeCount,
    std::shared_ptr<PasteboardCopySourceResolver> sourceResolver, std::optional<CopyReoffers> reoffers)
{
    Reading reading{.evidence = evidence, .copyChangeCount = changeCount};
    try {
        auto types = co_await pasteboard.publishedTypes(changeCount);
        // Leaves typesRead false, which lets poll tell a publication that vanished unread from one
        // that was read but held nothing usable.
        if (!types) {
            co_return reading;
        }
        reading.typesRead = true;
        reading.types = std::move(*types);
        // Every one observed as one is looked at before any text is asked for: the text of a
        // secret never is.
        reading.concealed = concealed(pasteboard, changeCount, reading.types);
        // Entry i belongs to count firstChangeCount + i. The loop stops at the first concealed
        // member, and the return that follows keeps the incomplete list from being used.
        std::vector<std::optional<std::vector<std::string>>> earlierTypes;
        for (auto earlier = firstChangeCount; earlier < changeCount && !reading.concealed; ++earlier) {
            earlierTypes.push_back(co_await pasteboard.publishedTypes(earlier));
            reading.concealed = concealed(pasteboard, earlier, earlierTypes.back());
        }
        if (reading.concealed) {
            co_return reading;
        }
        reading.payload = co_await payloadOf(pasteboard, changeCount, reading.types);
        if (!reading.payload) {
            co_return reading;
        }
        // The copy is the first one whose text could be read; one its owner did not answer for
        // (it replaced it first, as an application making its next copy on a busy machine does)
        // says nothing against it.
        auto sourceChangeCount = changeCount;
        // Decides whether the group is one copy offered several times or several different ones.
        // When a text differs, the newest member's payload and count set above stand.
        if (!earlierTypes.empty()) {
            std::optional<CopiedPasteboardPayload> copy;
            // Stays at the newest count unless an earlier member is chosen as the copy.
            std::int64_t copyChangeCount = changeCount;
            bool offeredAgain = true;
            for (std::size_t member = 0; member < earlierTypes.size() && offeredAgain; ++member) {
                const auto memberChangeCount = firstChangeCount + std::int64_t(member);
                std::optional<CopiedPasteboardPayload> payload;
                if (earlierTypes[member]) {
                    payload = co_await payloadOf(pasteboard, memberChangeCount, *earlierTypes[member]);
                }
                const auto announced = pasteboard.announcementTime(memberChangeCount);
                // Tested only until a copy has been found: a repeat of the previous copy can lead
                // the group, but after the first real copy the members are compared with that one
                // instead.
                if (payload && !copy && reoffers && announced
                    && reoffers->isReoffer({.announcedAt = secondsSinceStart(*announced),
                                            .types = *earlierTypes[member],
                                            .payload = payload,
                                            .concealed = false})) {
                    // A manager setting the copy before again, just ahead of the person's next copy.
                    continue;
                }
                // The first readable member becomes the reference; later readable ones must offer
                // its text again, and the first that does not ends the loop. Unreadable members
                // pass through without effect.
                if (payload && !copy) {
                    copy = std::move(payload);
                    copyChangeCount = memberChangeCount;
                } else if (payload) {
                    offeredAgain = CopyReoffers::offersTextAgain(*copy, *payload);
                }
            }
            // The newest member is not in earlierTypes, so it is compared here. With no earlier
            // copy found there is nothing to contradict it.
            offeredAgain = offeredAgain && (!copy || CopyReoffers::offersTextAgain(*copy, *reading.payload));
            if (offeredAgain) {
                // Suppose the group is 5 to 7, where 5 gave no payload and 6 and 7 offer the same
                // text. The payload, types (index 6 - 5 = 1) and source come from 6, while
                // copyChangeCount becomes 5, so the copy is timed from the start of the group.
                if (copy) {
                    reading.payload = std::move(copy);
                    reading.types = std::move(*earlierTypes[std::size_t(copyChangeCount - firstChangeCount)]);
                    sourceChangeCount = copyChangeCount;
                }
                reading.copyChangeCount = firstChangeCount;
            }
        }
        // Bound to the publication the payload came from, so the source and the content describe
        // the same copy.
        PublicationContents contents(pasteboard, sourceChangeCount, reading.types);
        reading.sourceApplication = co_await sourceResolver->resolve(contents, reading.types);
    } catch (...) {
        // The adapters report no read failures; nothing else may escape the untracked poll.
    }
    co_return reading;
}

// Fills a reading that has types but no payload from the publication after it. On true the payload
// and source are replaced, while the evidence, types and copyChangeCount remain those of the
// earlier copy. On false from the checks before the payload is assigned, the reading is untouched.
QCoro::Task<bool> PasteboardDoubleCopyMonitor::readFromNextCopy(
    Reading& reading, Pasteboard& pasteboard, std::int64_t changeCount,
    std::shared_ptr<PasteboardCopySourceResolver> sourceResolver)
{
    const auto next = changeCount + 1;
    try {
        auto types = co_await pasteboard.publishedTypes(next);
        // The lists must match exactly, order included; that is the sign that the same application
        // made both. A concealed successor is turned down before its text is asked for.
        if (!types || *types != reading.types || concealed(pasteboard, next, types)) {
            co_return false;
        }
        auto payload = co_await payloadOf(pasteboard, next, *types);
        if (!payload) {
            co_return false;
        }
        reading.payload = std::move(payload);
        PublicationContents contents(pasteboard, next, reading.types);
        reading.sourceApplication = co_await sourceResolver->resolve(contents, reading.types);
        co_return true;
    } catch (...) {
        // The adapters report no read failures; nothing else may escape the untracked poll.
    }
    co_return false;
}

// Takes the monitor as a plain pointer, valid after a suspension only while the watcher says so.
// Hence the check after each read and after each handler call, since a handler may destroy the
// monitor.
QCoro::Task<> PasteboardDoubleCopyMonitor::poll(PasteboardDoubleCopyMonitor* monitor, LifetimeGuard::Watcher watcher)
{
    auto& pasteboard = monitor->ports_.pasteboard;
    // Sampled before the first suspension; after a read the keys may already be up.
    const auto atTick = monitor->ports_.keyboard.capture();
    // Every publication since the last observed one, oldest first.
    std::int64_t next = monitor->detector_.observedChangeCount() + 1;
    // The first of publications replaced before their owners answered, observed with the next.
    std::optional<std::int64_t> unanswered;
    while (monitor->pollTimer_) {
        const auto latest = pasteboard.changeCount();
        const auto observed = monitor->detector_.observedChangeCount();
        if (latest == observed) {
            break;
        }
        // A count that went backwards, or publications no longer remembered, go to the
        // detector as the newest.
        next = std::max(next, observed + 1);
        // Takes the oldest unobserved count that is still remembered, otherwise the newest. With 4
        // observed and 7 the latest, this gives 5 if its announcement is known, and 7 if it is
        // not, jumping over 5 and 6.
        const auto nextChangeCount =
            latest > observed && next < latest && pasteboard.announcementTime(next) ? next : latest;
        // Widens the group back to publications left unanswered on an earlier pass, so their
        // evidence and start time count towards this one.
        const auto firstChangeCount = unanswered && *unanswered < nextChangeCount ? *unanswered : nextChangeCount;
        auto changeCount = nextChangeCount;
        if (!pasteboard.namesOwners()) {
            changeCount = monitor->lastFollowing(nextChangeCount, latest);
            // The next publication may yet follow within the interval: a later tick looks again.
            if (changeCount == latest
                && monitor->uptime() - monitor->announcementUptime(latest)
                       < monitor->configuration_.pollingInterval()) {
                // Leaving here observes nothing, so the next poll starts again from the same
                // unobserved count, and the stored evidence is still there for it.
                monitor->pollTimer_->requestTick();
                break;
            }
        }
        // Moved on before reading, so the passes that continue without observing do not take the
        // same publication again.
        next = changeCount + 1;

        auto evidence = atTick;
        bool modifierDownAtCopy = false;
        // Joins the evidence of the whole group: the modifier may have been seen at the first
        // publication and be up by the last.
        for (auto member = firstChangeCount; member <= changeCount; ++member) {
            evidence = monitor->evidenceFor(member, evidence);
            modifierDownAtCopy = modifierDownAtCopy || monitor->modifierDownAtCopy(member);
        }
        // Passes a copy, so a read that is later abandoned or repeated leaves the monitor's own
        // record unchanged. Where owners are named the clipboard folds repeats itself, and none is
        // passed.
        std::optional<CopyReoffers> reoffers;
        if (!pasteboard.namesOwners()) {
            reoffers = monitor->reoffers_;
        }
        auto reading = co_await read(evidence, pasteboard, firstChangeCount, changeCount, monitor->sourceResolver_,
                                     std::move(reoffers));
        if (!watcher.isAlive()) {
            co_return;
        }
        // Applies just when the publication is no longer current; an unreadable one that still is
        // goes on to be observed without a payload.
        if (!reading.typesRead && pasteboard.changeCount() != changeCount) {
            // Replaced before anything of it could be read: the next publication is observed
            // with the gap, as one composite publication.
            continue;
        }
        // Waits no longer than the threshold after the group's first announcement; past that, the
        // publication is observed without a payload, so a silent owner cannot hold up the loop for
        // good.
        if (!reading.payload && reading.typesRead && !reading.concealed && pasteboard.changeCount() == changeCount
            && monitor->uptime() - monitor->announcementUptime(firstChangeCount)
                   < monitor->configuration_.doubleCopyThreshold()) {
            // Its owner may have replaced it before it answered, while the compositor has yet to
            // announce the copy that replaced it (a busy session): a later tick looks again.
            monitor->pollTimer_->requestTick();
            break;
        }
        if (!reading.payload && !reading.concealed && monitor->answeredByNext(firstChangeCount, changeCount)) {
            // An application that copies again before it answered for its previous copy (a busy
            // one, at a person's quick Ctrl+C) may never answer for it. Offered as the next was,
            // it is the same application copying again, the person's earlier copy, whose text
            // the next tells. Otherwise, where no owners are named, another program set it again
            // (a clipboard manager's re-offer), and it is observed with the next, as one copy.
            const bool readFromNext = co_await readFromNextCopy(reading, pasteboard, changeCount,
                                                                monitor->sourceResolver_);
            if (!watcher.isAlive()) {
                co_return;
            }
            // Where owners are named, a copy the next could not explain is not merged with it but
            // goes on to the detector without a payload.
            if (!readFromNext && !pasteboard.namesOwners()) {
                // Keeps the start of the whole group, so several unanswered publications in a row
                // still join into one.
                unanswered = firstChangeCount;
                continue;
            }
        }
        unanswered.reset();

        // Timed from copyChangeCount, the start of the copy, not from the last repeat in its
        // group; otherwise a late repeat would shift the gap to the next copy.
        const auto uptime = monitor->announcementUptime(reading.copyChangeCount);
        // Unlike the trial inside read, this uses the monitor's own record, and is reached once a
        // publication is about to be settled, after the passes that wait or merge.
        if (!pasteboard.namesOwners()
            && monitor->reoffers_.take({.announcedAt = uptime,
                                        .types = reading.types,
                                        .payload = reading.payload,
                                        .concealed = reading.concealed})) {
            // A clipboard manager set the last copy again: part of that copy, however late.
            monitor->detector_.passOver(changeCount);
            // The same bookkeeping as for an observed publication, so the next diagnostic event
            // does not count this one in its gap. The continue then skips detection and both
            // handlers.
            monitor->detectorDiagnosticChangeCount_ = changeCount;
            pasteboard.releaseContents(changeCount);
            auto& announced = monitor->announcedEvidence_;
            announced.erase(announced.begin(), announced.upper_bound(changeCount));
            continue;
        }
        const auto previousChangeCount = std::exchange(monitor->detectorDiagnosticChangeCount_, changeCount);
        // A concealed copy is not treated as the person's, whatever keys were down.
        bool userInitiated = (reading.evidence.indicatesCopyShortcut() || modifierDownAtCopy) && !reading.concealed;
        // Leaves out quartzCommandActive, which on some adapters reports recent activity and not a
        // key. If that signal alone made the copy look deliberate, the stricter test below
        // decides.
        const bool keysSeen = reading.evidence.appKitCommandActive || reading.evidence.leftCommandPressed
                              || reading.evidence.rightCommandPressed || modifierDownAtCopy;
        const bool onActivityAlone = userInitiated && !keysSeen && monitor->ports_.keyboard.commandSignalIsActivity();
        if (onActivityAlone) {
            userInitiated = monitor->activityAdmits(firstChangeCount, reading.payload);
        }
        const auto detection =
            monitor->detector_.observe(changeCount, uptime, reading.payload, userInitiated, reading.copyChangeCount);
        // Released after the detector has taken what it needs, since the clipboard may then drop
        // the bytes.
        pasteboard.releaseContents(changeCount);
        auto& announced = monitor->announcedEvidence_;
        // Drops evidence up to and including changeCount. Announcements that came during the read
        // stay: with 5, 6 and 7 stored and 6 just observed, 7 remains for the next pass.
        announced.erase(announced.begin(), announced.upper_bound(changeCount));

        if (monitor->onDiagnosticEvent_) {
            // Called through a local copy, so the function object outlives the call even if the
            // handler destroys the monitor that owns the original.
            const auto onDiagnosticEvent = monitor->onDiagnosticEvent_;
            onDiagnosticEvent(
                DoubleCopyDiagnosticEvent{DoubleCopyDetectorDiagnostic{.uptime = uptime,
                                                                       .previousChangeCount = previousChangeCount,
                                                                       .changeCount = changeCount,
                                                                       .detection = detection,
                                                                       .inputEvidence = reading.evidence,
                                                                       .snapshot = monitor->snapshot(reading)}});
            if (!watcher.isAlive()) {
                co_return;
            }
        }
        // Comes after the diagnostic event because the payload is moved out here; the snapshot
        // above would otherwise find it emptied.
        if (detection.isTrigger() && reading.payload) {
            if (onActivityAlone) {
                // Noted before the handler runs, as the monitor may not exist afterwards.
                monitor->activityBound_.noteTrigger(uptime);
            }
            const auto onTrigger = monitor->onTrigger_;
            onTrigger(DoubleCopyEvent{.payload = std::move(*reading.payload),
                                      .sourceApplication = std::move(reading.sourceApplication)});
            if (!watcher.isAlive()) {
                co_return;
            }
        }
    }
    // Reached by leaving the loop with the monitor still alive. The early returns skip it because
    // there is no longer a monitor to mark.
    monitor->polling_ = false;
}

// Follows the count with its own baseline, apart from the detector's. Changes during a capture are
// not lost but joined: if 6 is being read while 7 and 8 arrive, the next event reports 6 to 8.
void PasteboardDoubleCopyMonitor::rawCaptureTick()
{
    if (!onDiagnosticEvent_ || capturing_) {
        return;
    }
    const auto changeCount = ports_.pasteboard.changeCount();
    if (changeCount == rawDiagnosticChangeCount_) {
        return;
    }
    // Moved on before the read starts, so the next tick does not capture the same change again.
    const auto previousChangeCount = std::exchange(rawDiagnosticChangeCount_, changeCount);
    capturing_ = true;
    QCoro::Task<> task = captureRawMutation(this, lifetime_.watcher(), previousChangeCount, changeCount);
}

QCoro::Task<> PasteboardDoubleCopyMonitor::captureRawMutation(PasteboardDoubleCopyMonitor* monitor,
                                                              LifetimeGuard::Watcher watcher,
                                                              std::int64_t previousChangeCount,
                                                              std::int64_t changeCount)
{
    // A group of one with no repeat record: the raw event describes the newest publication as it
    // stands, without folding. The keyboard is sampled as the call is made, before the read can
    // suspend.
    const auto reading = co_await read(monitor->ports_.keyboard.capture(), monitor->ports_.pasteboard, changeCount,
                                       changeCount, monitor->sourceResolver_, std::nullopt);
    if (!watcher.isAlive()) {
        co_return;
    }
    // Cleared before the handler is looked at, so captures can go on whichever way the function
    // ends.
    monitor->capturing_ = false;
    if (!monitor->onDiagnosticEvent_) {
        co_return;
    }
    const auto onDiagnosticEvent = monitor->onDiagnosticEvent_;
    // The uptime here is the moment of reporting, after the read, whereas the detector's event
    // carries the copy's announcement time.
    onDiagnosticEvent(DoubleCopyDiagnosticEvent{PasteboardMutationDiagnostic{.uptime = monitor->uptime(),
                                                                             .previousChangeCount = previousChangeCount,
                                                                             .changeCount = changeCount,
                                                                             .inputEvidence = reading.evidence,
                                                                             .snapshot = monitor->snapshot(reading)}});
}

// Copies from the reading and leaves it intact, which poll relies on to hand the payload to the
// trigger handler afterwards.
PasteboardDiagnosticSnapshot PasteboardDoubleCopyMonitor::snapshot(const Reading& reading) const
{
    return PasteboardDiagnosticSnapshot::capture(ports_.pasteboard.name(), reading.types, reading.payload,
                                                 reading.sourceApplication);
}
