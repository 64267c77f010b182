#include "linux/x11/X11SelectionReader.h"

#include "Support/Wakeup.h"
#include "linux/WakeAtDeadline.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// A property is read in pieces of this many 32-bit units (256 KiB).
constexpr std::uint32_t propertyPieceLength = 64 * 1024;

// Appends as much of `piece` as `limit` leaves room for, growing `bytes` no further
// than the limit.
void appendWithin(std::string& bytes, std::string_view piece, std::size_t limit)
{
    const auto length = std::min(piece.size(), limit - std::min(limit, bytes.size()));
    if (bytes.size() + length > bytes.capacity()) {
        bytes.reserve(std::min(limit, std::max(bytes.size() + length, 2 * bytes.capacity())));
    }
    bytes.append(piece.data(), length);
}

} // namespace

struct X11SelectionReader::Transfer {
    xcb_window_t window = XCB_WINDOW_NONE;
    // The full sequence number of the conversion request.
    std::uint32_t sequence = 0;
    // Another client took the selection after the server handed this conversion on.
    bool ownerReplaced = false;
    bool notified = false;
    xcb_atom_t notifiedProperty = XCB_ATOM_NONE;
    bool incremental = false;
    int pendingChunks = 0;
    bool abandoned = false;
    std::shared_ptr<Wakeup> wakeup;

    void wake() const
    {
        if (wakeup) {
            wakeup->resume();
        }
    }
};

X11SelectionReader::X11SelectionReader(XcbConnection& connection, Clock& clock, xcb_atom_t selection, Limits limits)
    : connection_(connection), clock_(clock), selection_(selection), limits_(limits),
      property_(connection.atom("ORVANE_SELECTION")), incrementalType_(connection.atom("INCR"))
{
    subscription_ = connection_.subscribe([this](const xcb_generic_event_t& event) { handle(event); });
}

X11SelectionReader::~X11SelectionReader()
{
    // The conversions still running resume later, see that the reader is gone and end.
    // Windows still waiting for an answer are left to the connection, which outlives the
    // reader: they go when it closes.
    for (const auto& [window, transfer] : transfers_) {
        transfer->abandoned = true;
        transfer->wake();
        if (transfer->notified) {
            xcb_destroy_window(connection_.get(), window);
        }
    }
    transfers_.clear();
    connection_.flush();
}

QCoro::Task<std::optional<std::string>> X11SelectionReader::convert(xcb_atom_t target, xcb_timestamp_t time,
                                                                    std::optional<Clock::Duration> reply)
{
    auto* connection = connection_.get();
    destroyKeptWindows();
    auto transfer = std::make_shared<Transfer>();
    transfer->window = xcb_generate_id(connection);
    transfers_.emplace(transfer->window, transfer);
    const std::uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, transfer->window, connection_.rootWindow(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &eventMask);
    transfer->sequence =
        xcb_convert_selection(connection, transfer->window, selection_, target, property_, time).sequence;
    connection_.flush();

    const auto watcher = guard_.watcher();
    const auto readDeadline = clock_.now() + limits_.read;
    const auto replyLimit = reply.value_or(limits_.reply);
    const auto answerDeadline = [this, readDeadline, replyLimit] {
        return std::min(clock_.now() + replyLimit, readDeadline);
    };
    const bool answered = co_await waitFor(
        transfer, [](const Transfer& state) { return state.notified; }, answerDeadline());
    if (!watcher.isAlive()) {
        co_return std::optional<std::string>();
    }
    std::optional<std::string> result;
    // An answer that came after the conversion was abandoned may be the newer owner's.
    if (answered && !transfer->abandoned && transfer->notifiedProperty != XCB_ATOM_NONE) {
        xcb_atom_t type = XCB_ATOM_NONE;
        result = readProperty(transfer->window, &type);
        if (result && type == incrementalType_ && transfer->ownerReplaced) {
            // An incremental transfer from an owner that has been replaced would hold up
            // the reads of the newer one.
            xcb_delete_property(connection, transfer->window, property_);
            result.reset();
        } else if (result && type == incrementalType_) {
            // Deleting the announcement asks the owner for the first chunk; an empty chunk ends the transfer.
            transfer->incremental = true;
            std::string bytes;
            if (result->size() >= sizeof(std::uint32_t)) {
                // The announced size is a lower bound of the whole.
                std::uint32_t announced = 0;
                std::memcpy(&announced, result->data(), sizeof(announced));
                bytes.reserve(std::min<std::size_t>(announced, limits_.bytes));
            }
            xcb_delete_property(connection, transfer->window, property_);
            connection_.flush();
            result.reset();
            while (true) {
                const bool chunkArrived = co_await waitFor(
                    transfer, [](const Transfer& state) { return state.pendingChunks > 0; }, answerDeadline());
                if (!watcher.isAlive()) {
                    co_return std::optional<std::string>();
                }
                if (!chunkArrived) {
                    break;
                }
                --transfer->pendingChunks;
                auto chunk = readProperty(transfer->window, &type);
                xcb_delete_property(connection, transfer->window, property_);
                connection_.flush();
                if (!chunk) {
                    break;
                }
                if (chunk->empty()) {
                    result = std::move(bytes);
                    break;
                }
                // Never more than the limit, so the buffer never grows past it.
                appendWithin(bytes, *chunk, limits_.bytes);
                if (bytes.size() >= limits_.bytes) {
                    // Whoever reads this takes no more: a byte past its limit tells it the copy is larger.
                    result = std::move(bytes);
                    break;
                }
            }
        } else {
            xcb_delete_property(connection, transfer->window, property_);
        }
    }
    finish(transfer);
    co_return result;
}

void X11SelectionReader::selectionOwnerChanged(std::uint32_t sequence)
{
    for (const auto& [window, transfer] : transfers_) {
        // Sequence numbers wrap: compared by their distance.
        const bool handledBeforeTheChange = static_cast<std::int32_t>(sequence - transfer->sequence) >= 0;
        transfer->ownerReplaced = true;
        if (!handledBeforeTheChange || transfer->incremental) {
            transfer->abandoned = true;
            transfer->wake();
        }
    }
}

void X11SelectionReader::handle(const xcb_generic_event_t& event)
{
    const auto responseType = event.response_type & 0x7f;
    if (responseType == XCB_SELECTION_NOTIFY) {
        const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
        if (notify.selection != selection_) {
            return;
        }
        const auto kept = std::find_if(keptWindows_.begin(), keptWindows_.end(),
                                       [&](const auto& entry) { return entry.first == notify.requestor; });
        if (kept != keptWindows_.end()) {
            // The late answer of an ended conversion: nothing more is sent to its window.
            xcb_destroy_window(connection_.get(), kept->first);
            keptWindows_.erase(kept);
            connection_.flush();
            return;
        }
        const auto found = transfers_.find(notify.requestor);
        if (found == transfers_.end() || found->second->notified) {
            return;
        }
        found->second->notified = true;
        found->second->notifiedProperty = notify.property;
        found->second->wake();
    } else if (responseType == XCB_PROPERTY_NOTIFY) {
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        const auto found = transfers_.find(notify.window);
        if (notify.atom != property_ || notify.state != XCB_PROPERTY_NEW_VALUE || found == transfers_.end()
            || !found->second->incremental) {
            return;
        }
        ++found->second->pendingChunks;
        found->second->wake();
    }
}

QCoro::Task<bool> X11SelectionReader::waitFor(std::shared_ptr<Transfer> transfer, bool (*ready)(const Transfer&),
                                              Clock::Instant deadline)
{
    const auto watcher = guard_.watcher();
    Clock& clock = clock_;
    while (!ready(*transfer)) {
        if (transfer->abandoned) {
            co_return false;
        }
        if (clock.now() >= deadline) {
            // The answer may have come while this process was held up (a busy machine):
            // everything the server sent until now is handed out before giving up.
            connection_.sync();
            connection_.dispatchPending();
            co_return watcher.isAlive() && !transfer->abandoned && ready(*transfer);
        }
        auto wakeup = Wakeup::make();
        transfer->wakeup = wakeup;
        CancellationToken timer;
        QCoro::Task<> timeout = wakeAtDeadline(clock, deadline, timer, wakeup);
        co_await wakeup->wait();
        timer.cancel();
        transfer->wakeup.reset();
        if (!watcher.isAlive()) {
            co_return false;
        }
    }
    co_return true;
}

std::optional<std::string> X11SelectionReader::readProperty(xcb_window_t window, xcb_atom_t* type)
{
    auto* connection = connection_.get();
    std::string bytes;
    std::uint32_t offset = 0;
    while (true) {
        const auto cookie =
            xcb_get_property(connection, 0, window, property_, XCB_GET_PROPERTY_TYPE_ANY, offset, propertyPieceLength);
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(connection, cookie, nullptr), &std::free);
        if (!reply || reply->type == XCB_ATOM_NONE) {
            return std::nullopt;
        }
        *type = reply->type;
        const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
        if (offset == 0) {
            bytes.reserve(std::min<std::size_t>(length + reply->bytes_after, limits_.bytes));
        }
        appendWithin(bytes, std::string_view(static_cast<const char*>(xcb_get_property_value(reply.get())), length),
                     limits_.bytes);
        if (bytes.size() >= limits_.bytes) {
            return bytes;
        }
        if (reply->bytes_after == 0 || length == 0) {
            return bytes;
        }
        offset += static_cast<std::uint32_t>(length / 4);
    }
}

void X11SelectionReader::finish(const std::shared_ptr<Transfer>& transfer)
{
    transfers_.erase(transfer->window);
    if (!transfer->notified) {
        // Its owner may still answer: the window waits for that answer.
        keptWindows_.emplace_back(transfer->window, clock_.now());
        destroyKeptWindows();
        return;
    }
    xcb_destroy_window(connection_.get(), transfer->window);
    connection_.flush();
}

void X11SelectionReader::destroyKeptWindows()
{
    const auto now = clock_.now();
    bool destroyed = false;
    while (!keptWindows_.empty()
           && (keptWindows_.size() > keptWindowLimit || now - keptWindows_.front().second >= keptWindowAge)) {
        xcb_destroy_window(connection_.get(), keptWindows_.front().first);
        keptWindows_.pop_front();
        destroyed = true;
    }
    if (destroyed) {
        connection_.flush();
    }
}
