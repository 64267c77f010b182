#pragma once

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Owns the CLIPBOARD selection from a window of its own and answers conversions of it
// as toolkits do: TARGETS, TIMESTAMP and the offered targets, values above a size
// incrementally (INCR) in 64 KiB chunks. The test programs that stand for a copying
// application and a clipboard manager share it; failures end the program with status 2.
class ClipboardServing {
public:
    using SteadyClock = std::chrono::steady_clock;
    using Event = std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>;

    // One target on offer; its bytes go out as `type` in units of `format` bits (8,
    // 16 or 32), except that incremental pieces always go out as bytes.
    struct Offer {
        xcb_atom_t target = XCB_ATOM_NONE;
        xcb_atom_t type = XCB_ATOM_NONE;
        std::string value;
        std::uint8_t format = 8;
    };

    static constexpr std::size_t incrementalChunk = 64 * 1024;

    // `timePropertyName` names the property whose change gives us server timestamps.
    ClipboardServing(std::string programName, const std::string& timePropertyName,
                     std::size_t incrementalAbove = incrementalChunk)
        : programName_(std::move(programName)), incrementalAbove_(incrementalAbove)
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) {
            fail("cannot connect to the X server");
        }
        const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        clipboard_ = atom("CLIPBOARD");
        targets_ = atom("TARGETS");
        timestamp_ = atom("TIMESTAMP");
        incremental_ = atom("INCR");
        timeProperty_ = atom(timePropertyName);
    }

    ~ClipboardServing() { xcb_disconnect(connection_); }

    ClipboardServing(const ClipboardServing&) = delete;
    ClipboardServing& operator=(const ClipboardServing&) = delete;

    [[noreturn]] void fail(const std::string& message) const
    {
        std::fprintf(stderr, "%s: %s\n", programName_.c_str(), message.c_str());
        std::exit(2);
    }

    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t window() const { return window_; }
    xcb_atom_t clipboard() const { return clipboard_; }
    xcb_atom_t targets() const { return targets_; }
    xcb_atom_t timestamp() const { return timestamp_; }
    xcb_atom_t incremental() const { return incremental_; }

    xcb_atom_t atom(const std::string& name) const
    {
        const auto cookie = xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.c_str());
        auto* reply = xcb_intern_atom_reply(connection_, cookie, nullptr);
        if (!reply) {
            fail("cannot intern " + name);
        }
        const auto result = reply->atom;
        std::free(reply);
        return result;
    }

    // What requests for the clipboard get from now on.
    void offer(std::vector<Offer> offers) { offers_ = std::move(offers); }

    // Keeps the clipboard once taken but answers no request for it.
    void stopAnswering() { answers_ = false; }

    // Answers each request `delay` after it came, in the order they came: an application
    // too busy to answer at once.
    void delayAnswers(std::chrono::milliseconds delay) { answerDelay_ = delay; }

    // Sends every value incrementally, one byte at a time, each `pause` after the
    // requestor asked for it: an owner that answers, but slowly.
    void trickle(std::chrono::milliseconds pause)
    {
        trickle_ = pause;
        incrementalAbove_ = 0;
    }

    // Notes from now on each time another client takes the clipboard (see otherOwners()).
    // Returns once the server listens on our behalf.
    void watchOtherOwners()
    {
        const auto* xfixes = xcb_get_extension_data(connection_, &xcb_xfixes_id);
        if (!xfixes || !xfixes->present) {
            fail("no XFixes");
        }
        std::free(xcb_xfixes_query_version_reply(connection_, xcb_xfixes_query_version(connection_, 5, 0), nullptr));
        xfixesNotify_ = xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
        xcb_xfixes_select_selection_input(connection_, window_, clipboard_,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    // The times at which other clients took the clipboard, oldest first; the caller
    // removes those it has dealt with.
    std::deque<xcb_timestamp_t>& otherOwners() { return otherOwners_; }

    // Takes the clipboard with a real server timestamp; true once the server says we own it.
    bool takeOwnership() { return takeOwnership(serverTime()); }

    // The server's time now, serving events meanwhile.
    xcb_timestamp_t serverTime()
    {
        xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window_, timeProperty_, XCB_ATOM_INTEGER, 32, 0,
                            nullptr);
        xcb_flush(connection_);
        const auto stamp = nextEvent(
            [&](const xcb_generic_event_t* event) {
                if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) {
                    return false;
                }
                const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                return notify->window == window_ && notify->atom == timeProperty_;
            },
            std::nullopt);
        return reinterpret_cast<const xcb_property_notify_event_t*>(stamp.get())->time;
    }

    // Refuses requests timed before the clipboard was last taken, as toolkits do: a request
    // meant for an earlier copy gets nothing from a newer one.
    void refuseEarlierRequests() { refusesEarlierRequests_ = true; }
    // Prints "asked for content" on standard output at every request for an offered target.
    void reportContentRequests() { reportsContentRequests_ = true; }
    // Prints "answered" on standard output after every answer sent, or "answer lost" when
    // the requestor's window no longer existed.
    void reportAnswers() { reportsAnswers_ = true; }

    // Takes the clipboard at `time`, such as that of the key press that copied.
    bool takeOwnership(xcb_timestamp_t time)
    {
        ownedSince_ = time;
        xcb_set_selection_owner(connection_, window_, clipboard_, ownedSince_);
        auto* owner =
            xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, clipboard_), nullptr);
        const bool owns = owner && owner->owner == window_;
        std::free(owner);
        return owns;
    }

    // The next event that `matches`, serving the others meanwhile; nullptr after `deadline`.
    // Key presses that do not match are kept for a later call.
    template <typename Predicate>
    Event nextEvent(Predicate matches, std::optional<SteadyClock::time_point> deadline)
    {
        const auto kept = std::find_if(keptKeyPresses_.begin(), keptKeyPresses_.end(),
                                       [&](const Event& event) { return matches(event.get()); });
        if (kept != keptKeyPresses_.end()) {
            Event event = std::move(*kept);
            keptKeyPresses_.erase(kept);
            return event;
        }
        while (true) {
            sendDuePieces();
            answerDueRequests();
            while (auto* raw = xcb_poll_for_event(connection_)) {
                Event event(raw, &std::free);
                if (matches(event.get())) {
                    return event;
                }
                if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
                    keptKeyPresses_.push_back(std::move(event));
                    continue;
                }
                handle(event.get());
            }
            if (xcb_connection_has_error(connection_)) {
                fail("lost the X connection");
            }
            int timeout = -1;
            if (deadline) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - SteadyClock::now()).count();
                if (left <= 0) {
                    return Event(nullptr, &std::free);
                }
                timeout = static_cast<int>(left);
            }
            for (const auto due :
                 {duePieces_.empty() ? std::optional<SteadyClock::time_point>() : duePieces_.front().first,
                  dueRequests_.empty() ? std::optional<SteadyClock::time_point>() : dueRequests_.front().first}) {
                if (due) {
                    const auto untilDue = std::chrono::ceil<std::chrono::milliseconds>(*due - SteadyClock::now());
                    const int dueTimeout = static_cast<int>(std::max<std::int64_t>(0, untilDue.count()));
                    timeout = timeout < 0 ? dueTimeout : std::min(timeout, dueTimeout);
                }
            }
            pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
            poll(&descriptor, 1, timeout);
        }
    }

    // Serves events until `deadline`, or forever without one.
    void serveUntil(std::optional<SteadyClock::time_point> deadline)
    {
        nextEvent([](const xcb_generic_event_t*) { return false; }, deadline);
    }

    // Serves events until another client has taken the clipboard since the last
    // otherOwners() was emptied; needs watchOtherOwners().
    void serveUntilOtherOwner()
    {
        while (otherOwners_.empty()) {
            const auto change = nextEvent(
                [&](const xcb_generic_event_t* event) { return (event->response_type & 0x7f) == xfixesNotify_; },
                std::nullopt);
            handle(change.get());
        }
    }

private:
    struct IncrementalTransfer {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        std::string value;
        std::size_t offset = 0;
    };

    void handle(const xcb_generic_event_t* event)
    {
        const auto type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_REQUEST && answerDelay_) {
            dueRequests_.emplace_back(SteadyClock::now() + *answerDelay_,
                                      *reinterpret_cast<const xcb_selection_request_event_t*>(event));
        } else if (type == XCB_SELECTION_REQUEST) {
            answer(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
        } else if (type == XCB_PROPERTY_NOTIFY) {
            continueTransfer(*reinterpret_cast<const xcb_property_notify_event_t*>(event));
        } else if (xfixesNotify_ != 0 && type == xfixesNotify_) {
            const auto* change = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
            if (change->owner != window_ && change->owner != XCB_WINDOW_NONE) {
                otherOwners_.push_back(change->selection_timestamp);
            }
        }
    }

    void answer(const xcb_selection_request_event_t& request)
    {
        if (!answers_) {
            return;
        }
        xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
        const auto offer = std::find_if(offers_.begin(), offers_.end(),
                                        [&](const Offer& candidate) { return candidate.target == request.target; });
        const bool earlier =
            request.time != XCB_CURRENT_TIME && static_cast<std::int32_t>(request.time - ownedSince_) < 0;
        if (request.selection != clipboard_ || (refusesEarlierRequests_ && earlier)) {
            property = XCB_ATOM_NONE;
        } else if (request.target == targets_) {
            std::vector<xcb_atom_t> atoms{targets_, timestamp_};
            for (const auto& each : offers_) {
                atoms.push_back(each.target);
            }
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                                static_cast<std::uint32_t>(atoms.size()), atoms.data());
        } else if (request.target == timestamp_) {
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_INTEGER, 32,
                                1, &ownedSince_);
        } else if (offer != offers_.end()) {
            if (reportsContentRequests_) {
                std::printf("asked for content\n");
                std::fflush(stdout);
            }
            if (offer->value.size() > incrementalAbove_) {
                const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(connection_, request.requestor, XCB_CW_EVENT_MASK, &mask);
                const auto size = static_cast<std::uint32_t>(offer->value.size());
                xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, incremental_, 32,
                                    1, &size);
                transfers_.push_back({request.requestor, property, offer->type, offer->value});
            } else {
                xcb_change_property(
                    connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, offer->type, offer->format,
                    static_cast<std::uint32_t>(offer->value.size() / (offer->format / 8)), offer->value.data());
            }
        } else {
            property = XCB_ATOM_NONE;
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        if (reportsAnswers_) {
            auto* error = xcb_request_check(
                connection_, xcb_send_event_checked(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                                                    reinterpret_cast<const char*>(&notify)));
            std::printf(error && error->error_code == XCB_WINDOW ? "answer lost\n" : "answered\n");
            std::fflush(stdout);
            std::free(error);
        } else {
            xcb_send_event(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&notify));
        }
        xcb_flush(connection_);
    }

    // The requestor deleted the last piece: the next one, and an empty one at the end.
    void continueTransfer(const xcb_property_notify_event_t& notify)
    {
        if (notify.state != XCB_PROPERTY_DELETE) {
            return;
        }
        if (trickle_) {
            duePieces_.emplace_back(SteadyClock::now() + *trickle_, std::make_pair(notify.window, notify.atom));
            return;
        }
        sendPiece(notify.window, notify.atom);
    }

    void answerDueRequests()
    {
        while (!dueRequests_.empty() && dueRequests_.front().first <= SteadyClock::now()) {
            const auto request = dueRequests_.front().second;
            dueRequests_.pop_front();
            answer(request);
        }
    }

    void sendDuePieces()
    {
        while (!duePieces_.empty() && duePieces_.front().first <= SteadyClock::now()) {
            const auto [window, property] = duePieces_.front().second;
            duePieces_.pop_front();
            sendPiece(window, property);
        }
    }

    void sendPiece(xcb_window_t requestor, xcb_atom_t property)
    {
        const auto transfer = std::find_if(transfers_.begin(), transfers_.end(), [&](const IncrementalTransfer& each) {
            return each.requestor == requestor && each.property == property;
        });
        if (transfer == transfers_.end()) {
            return;
        }
        const auto length =
            std::min(trickle_ ? std::size_t(1) : incrementalChunk, transfer->value.size() - transfer->offset);
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, transfer->requestor, transfer->property, transfer->type,
                            8, static_cast<std::uint32_t>(length), transfer->value.data() + transfer->offset);
        transfer->offset += length;
        if (length == 0) {
            transfers_.erase(transfer);
        }
        xcb_flush(connection_);
    }

    std::string programName_;
    std::size_t incrementalAbove_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_atom_t clipboard_ = XCB_ATOM_NONE;
    xcb_atom_t targets_ = XCB_ATOM_NONE;
    xcb_atom_t timestamp_ = XCB_ATOM_NONE;
    xcb_atom_t incremental_ = XCB_ATOM_NONE;
    xcb_atom_t timeProperty_ = XCB_ATOM_NONE;
    std::uint8_t xfixesNotify_ = 0;
    xcb_timestamp_t ownedSince_ = XCB_CURRENT_TIME;
    bool answers_ = true;
    bool refusesEarlierRequests_ = false;
    bool reportsContentRequests_ = false;
    bool reportsAnswers_ = false;
    std::vector<Offer> offers_;
    std::vector<IncrementalTransfer> transfers_;
    std::deque<Event> keptKeyPresses_;
    std::deque<xcb_timestamp_t> otherOwners_;
    std::optional<std::chrono::milliseconds> trickle_;
    std::optional<std::chrono::milliseconds> answerDelay_;
    // Requests waiting for their delayed answer, by the time it is due.
    std::deque<std::pair<SteadyClock::time_point, xcb_selection_request_event_t>> dueRequests_;
    // Pieces of trickled transfers, by the time they are due.
    std::deque<std::pair<SteadyClock::time_point, std::pair<xcb_window_t, xcb_atom_t>>> duePieces_;
};
