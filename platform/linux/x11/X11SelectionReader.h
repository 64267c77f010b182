#pragma once

#include "Support/Clock.h"
#include "Support/LifetimeGuard.h"
#include "linux/ClipboardReadLimits.h"
#include "linux/x11/XcbConnection.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

// Asks the owner of one selection for its content, asynchronously. Every conversion
// gets a hidden input-only window of its own, so any number can run at once and a late
// answer to an abandoned one is told from the answers of later ones. A conversion that
// ends before its owner answered keeps its window until the answer comes: an owner may
// still send it, and some end when that send fails (GNOME's window manager does not guard
// its refusals against a window that is gone). At most `keptWindowLimit` such windows
// are kept, none longer than `keptWindowAge` after its conversion ended. The owner has
// `replyLimit` on `clock` to answer, and the same again for every chunk of an
// incremental (INCR) transfer, but no more than `readLimit` for the whole conversion;
// no more than `byteLimit` bytes are read of one. When another client takes the
// selection, a conversion the server handed to the old owner may still have its answer
// (within the limits), as long as that answer comes whole; one handed to the new owner,
// or an incremental transfer, ends. Main thread only; the clock must outlive the reader.
class X11SelectionReader {
public:
    using Limits = ClipboardReadLimits;

    static constexpr std::size_t keptWindowLimit = 32;
    static constexpr Clock::Duration keptWindowAge = std::chrono::seconds(60);

    X11SelectionReader(XcbConnection& connection, Clock& clock, xcb_atom_t selection, Limits limits);
    ~X11SelectionReader();
    X11SelectionReader(const X11SelectionReader&) = delete;
    X11SelectionReader& operator=(const X11SelectionReader&) = delete;

    // The bytes the owner stores for `target` (32-bit items, such as atoms, in the
    // server's byte order), cut at the byte limit; nullopt when it refuses, is late, goes
    // away or is abandoned. `reply` replaces the limits' time to answer.
    QCoro::Task<std::optional<std::string>> convert(xcb_atom_t target, xcb_timestamp_t time,
                                                    std::optional<Clock::Duration> reply = std::nullopt);

    // Another client took the selection; `sequence` is the full sequence number of the
    // event that said so, which tells the conversions the server handled before the change
    // (asked of the old owner) from those it handled after (asked of the new owner, with
    // the old owner's time). Those asked of the new owner end with nullopt at once, as do
    // incremental transfers; the others keep waiting for the old owner's answer, which
    // must come whole.
    void selectionOwnerChanged(std::uint32_t sequence);

private:
    struct Transfer;

    void handle(const xcb_generic_event_t& event);
    QCoro::Task<bool> waitFor(std::shared_ptr<Transfer> transfer, bool (*ready)(const Transfer&),
                              Clock::Instant deadline);
    // The whole property up to the byte limit, read in pieces; nullopt when it is missing.
    std::optional<std::string> readProperty(xcb_window_t window, xcb_atom_t* type);
    void finish(const std::shared_ptr<Transfer>& transfer);
    // Destroys the kept windows past their age, and the oldest past the limit.
    void destroyKeptWindows();

    XcbConnection& connection_;
    Clock& clock_;
    xcb_atom_t selection_;
    Limits limits_;
    xcb_atom_t property_;
    xcb_atom_t incrementalType_;
    std::map<xcb_window_t, std::shared_ptr<Transfer>> transfers_;
    // The windows of ended conversions still waiting for their answer, oldest first, with
    // the time each conversion ended.
    std::deque<std::pair<xcb_window_t, Clock::Instant>> keptWindows_;
    XcbConnection::Subscription subscription_;
    LifetimeGuard guard_;
};
