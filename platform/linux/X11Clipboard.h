#pragma once

#include "DoubleCopyKit/Pasteboard.h"
#include "Support/Clock.h"
#include "Support/LifetimeGuard.h"
#include "Support/Published.h"
#include "Support/SharedResult.h"
#include "linux/XcbConnection.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class X11SelectionReader;

// The CLIPBOARD selection of X11 as a pasteboard. XFixes reports every new owner; each
// one is a publication and moves the change count, except when a clipboard manager
// takes over a copy it has just mirrored: a new owner window, within 100 ms of the last
// counted publication, offering the same content, is folded into it. The owner going
// away is no publication. Reads convert the selection asynchronously with a 500 ms limit
// on the clock per answer. Main thread only; the connection and the clock must outlive it.
class X11Clipboard final : public Pasteboard {
public:
    static constexpr Clock::Duration replyLimit = std::chrono::milliseconds(500);
    // On the X server's clock, which stamps every change of owner.
    static constexpr std::uint32_t managerTakeoverMilliseconds = 100;

    // Throws XcbConnection::Error when the server lacks the XFixes extension.
    X11Clipboard(XcbConnection& connection, Clock& clock);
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

    // Publications whose count is not decided yet (a possible manager takeover being
    // compared with the copy before it); for diagnostics and tests.
    std::size_t undecidedPublicationCount() const;

private:
    // What a publication is compared by: the bytes of its first text target (or of its
    // file list), else the set of its image types, else the set of its types.
    struct Content {
        std::string target;
        std::string bytes;
        std::set<std::string> types;
        bool operator==(const Content&) const = default;
    };

    struct Publication {
        xcb_window_t owner = XCB_WINDOW_NONE;
        xcb_timestamp_t serverTime = 0;
        std::shared_ptr<SharedResult<std::optional<Content>>> content;
    };

    void handle(const xcb_generic_event_t& event);
    void decideQueued();
    bool mayBeManagerTakeover(const Publication& publication) const;
    void count(const Publication& publication);
    QCoro::Task<> decideTakeover(LifetimeGuard::Watcher watcher, Publication candidate, Publication previous);
    QCoro::Task<> readContent(LifetimeGuard::Watcher watcher, xcb_timestamp_t time, std::uint64_t ownerChange,
                              std::shared_ptr<SharedResult<std::optional<Content>>> result);
    QCoro::Task<std::optional<std::vector<std::string>>> readTargetNames(xcb_timestamp_t time);
    std::vector<std::string> atomNames(const std::vector<xcb_atom_t>& atoms);

    XcbConnection& connection_;
    Clock& clock_;
    xcb_atom_t clipboard_;
    xcb_window_t watchWindow_ = XCB_WINDOW_NONE;
    std::uint8_t selectionNotifyEvent_ = 0;
    std::unique_ptr<X11SelectionReader> reader_;
    std::unordered_map<xcb_atom_t, std::string> atomNames_;

    xcb_window_t owner_ = XCB_WINDOW_NONE;
    xcb_timestamp_t ownerTime_ = XCB_CURRENT_TIME;
    // Counts every change of owner, also to none.
    std::uint64_t ownerChanges_ = 0;
    std::optional<Publication> lastCounted_;
    std::deque<Publication> undecided_;
    bool deciding_ = false;

    XcbConnection::Subscription subscription_;
    LifetimeGuard guard_;
};
