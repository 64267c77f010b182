#pragma once

#include "DoubleCopyKit/DoubleCopyConfiguration.h"
#include "DoubleCopyKit/PublicationInputTimes.h"
#include "Support/Clock.h"
#include "Support/Subscription.h"

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The clipboard a double-copy monitor watches. Main thread only.
//
// The change count moves by one for every publication (a new owner's content), and
// never for anything else; reads are asynchronous so that a slow or hung owner never
// blocks the caller: each ends within the adapter's own time limits. Types are MIME
// types (and the X11 target names an owner declares, such as "UTF8_STRING").
//
// The pasteboard reads every publication as soon as it is announced (its types, then
// the types `setTypesReadOnAnnouncement` chooses), so a publication that a newer one
// replaced a moment later can still be read; it remembers the last few.
class Pasteboard {
public:
    // Chooses, from the types a publication declares, those to read at once.
    using TypeSelection = std::function<std::vector<std::string>(const std::vector<std::string>& declared)>;

    virtual ~Pasteboard() = default;

    virtual std::int64_t changeCount() const = 0;
    // The clipboard's name, for diagnostics.
    virtual std::string name() const = 0;

    // The types the current publication declares, in the owner's order; empty when
    // there is no owner or it does not answer.
    virtual QCoro::Task<std::vector<std::string>> types() = 0;
    // The bytes of one type of the current publication; nullopt when the owner refuses,
    // does not answer in time, or there is no owner.
    virtual QCoro::Task<std::optional<std::string>> data(std::string type) = 0;

    // Calls `observer` as soon as the change count moves, with the new count.
    virtual Subscription observeChangeCount(std::function<void(std::int64_t changeCount)> observer) = 0;
    // When publication `changeCount` was announced; nullopt when it is not remembered.
    virtual std::optional<Clock::Instant> announcementTime(std::int64_t changeCount) const = 0;
    // The window system's times of publication `changeCount`, for the keyboard state;
    // nullopt where it has none or the publication is not remembered.
    virtual std::optional<PublicationInputTimes> inputTimes(std::int64_t changeCount) const
    {
        (void)changeCount;
        return std::nullopt;
    }
    // The types publication `changeCount` declared; nullopt when they could not be read
    // (the owner refused, was late or was replaced first) or it is not remembered.
    virtual QCoro::Task<std::optional<std::vector<std::string>>> publishedTypes(std::int64_t changeCount) = 0;
    // The bytes of one type of publication `changeCount`: while it is the current
    // publication, read from the owner when they were not read at once; after that, only
    // what was read at once.
    virtual QCoro::Task<std::optional<std::string>> publishedData(std::int64_t changeCount, std::string type) = 0;
    virtual void setTypesReadOnAnnouncement(TypeSelection selection) = 0;

    // The monitor's configuration, given once as it is made and again when it changes: its
    // threshold is how long after a copy a clipboard manager taking it over or setting it again
    // still makes no publication of its own (X11), or no copy of its own (where owners are not
    // named, as `CopyReoffers` decides).
    virtual void setDoubleCopyConfiguration(const DoubleCopyConfiguration& configuration) = 0;

    // Whether the clipboard tells who made each publication, and so folds a clipboard
    // manager's takeover itself. Where it does not, every new selection is a publication,
    // and the monitor takes those that follow one another within its polling interval as one.
    virtual bool namesOwners() const { return true; }
    // Whether the owner of publication `changeCount` offered more bytes of `type` than a
    // read takes (ClipboardReadLimits): such a read keeps none of them, and
    // `publishedData` gives nullopt for it.
    virtual bool publishedDataTooLarge(std::int64_t changeCount, const std::string& type) const
    {
        (void)changeCount;
        (void)type;
        return false;
    }
    // Whether the clipboard concealed publication `changeCount`: it offers a password manager's
    // marker, or came so soon after such a copy (or one concealed so) that it is taken for that
    // secret offered again by a clipboard manager. None of its content was asked for, and
    // `publishedData` gives nullopt for every type of it.
    virtual bool publishedConcealed(std::int64_t changeCount) const
    {
        (void)changeCount;
        return false;
    }
    // The monitor has observed every publication up to `changeCount`: the bytes read of
    // them are not asked for again, and need not be kept.
    virtual void releaseContents(std::int64_t throughChangeCount) { (void)throughChangeCount; }
};

// Whether a publication's types include `type`.
inline bool declaresPasteboardType(const std::vector<std::string>& types, std::string_view type)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}
