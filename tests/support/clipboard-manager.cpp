// Behaves like a desktop clipboard manager: whenever another client takes CLIPBOARD,
// it reads the new owner's targets and their bytes, then takes the clipboard itself
// from its own window after --delay-ms D (5 by default), offering the same targets and
// bytes, so the copy survives its application.
//
//   clipboard-manager [--delay-ms D]
//
// Prints "watching" once it listens, and "managed <n>" after its n-th takeover.
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;
using Event = std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>;

constexpr std::size_t incrementalThreshold = 64 * 1024;
constexpr auto readLimit = std::chrono::seconds(2);

struct Item {
    xcb_atom_t target;
    xcb_atom_t type;
    std::string value;
};

struct IncrementalTransfer {
    xcb_window_t requestor;
    xcb_atom_t property;
    xcb_atom_t type;
    std::string value;
    std::size_t offset = 0;
};

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "clipboard-manager: %s\n", message.c_str());
    std::exit(2);
}

class Manager {
public:
    explicit Manager(int delayMilliseconds) : delay_(delayMilliseconds)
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
        dataProperty_ = atom("CLIPBOARD_MANAGER_DATA");
        timeProperty_ = atom("CLIPBOARD_MANAGER_TIME");
        for (const char* name : {"MULTIPLE", "SAVE_TARGETS", "DELETE"}) {
            skipped_.push_back(atom(name));
        }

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

    ~Manager() { xcb_disconnect(connection_); }

    void run()
    {
        int managed = 0;
        while (true) {
            while (takeovers_.empty()) {
                serveUntil(std::nullopt);
            }
            const auto time = takeovers_.front();
            takeovers_.pop_front();
            const auto noticed = SteadyClock::now();
            auto items = readAll(time);
            if (!items) {
                continue;
            }
            serveUntil(noticed + std::chrono::milliseconds(delay_));
            items_ = std::move(*items);
            if (takeOwnership()) {
                std::printf("managed %d\n", ++managed);
                std::fflush(stdout);
            }
        }
    }

private:
    xcb_atom_t atom(const std::string& name)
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

    // The next event that `matches`, serving the others meanwhile; nullptr after `deadline`.
    template <typename Predicate>
    Event nextEvent(Predicate matches, std::optional<SteadyClock::time_point> deadline)
    {
        while (true) {
            while (auto* raw = xcb_poll_for_event(connection_)) {
                Event event(raw, &std::free);
                if (matches(event.get())) {
                    return event;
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
            pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
            poll(&descriptor, 1, timeout);
        }
    }

    // Serves events until `deadline`, or without one until the next change of owner.
    void serveUntil(std::optional<SteadyClock::time_point> deadline)
    {
        const auto change = nextEvent(
            [&](const xcb_generic_event_t* event) { return !deadline && (event->response_type & 0x7f) == xfixesNotify_; },
            deadline);
        if (change) {
            handle(change.get());
        }
    }

    // The property's whole value and type; nullopt when it is missing.
    std::optional<std::pair<std::string, xcb_atom_t>> takeProperty()
    {
        auto* reply = xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 1, window_, dataProperty_, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1fffffff), nullptr);
        std::optional<std::pair<std::string, xcb_atom_t>> result;
        if (reply && reply->type != XCB_ATOM_NONE) {
            result.emplace(std::string(static_cast<const char*>(xcb_get_property_value(reply)),
                                       static_cast<std::size_t>(xcb_get_property_value_length(reply))),
                           reply->type);
        }
        std::free(reply);
        return result;
    }

    std::optional<std::pair<std::string, xcb_atom_t>> convert(xcb_atom_t target, xcb_timestamp_t time)
    {
        xcb_convert_selection(connection_, window_, clipboard_, target, dataProperty_, time);
        xcb_flush(connection_);
        const auto deadline = SteadyClock::now() + readLimit;
        const auto answer = nextEvent([&](const xcb_generic_event_t* event) {
            return (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY
                   && reinterpret_cast<const xcb_selection_notify_event_t*>(event)->requestor == window_;
        }, deadline);
        if (!answer || reinterpret_cast<const xcb_selection_notify_event_t*>(answer.get())->property == XCB_ATOM_NONE) {
            return std::nullopt;
        }
        auto value = takeProperty();
        if (!value || value->second != incremental_) {
            return value;
        }
        std::string bytes;
        while (true) {
            const auto chunk = nextEvent([&](const xcb_generic_event_t* event) {
                if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) {
                    return false;
                }
                const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                return notify->window == window_ && notify->atom == dataProperty_
                       && notify->state == XCB_PROPERTY_NEW_VALUE;
            }, SteadyClock::now() + readLimit);
            if (!chunk) {
                return std::nullopt;
            }
            auto piece = takeProperty();
            if (!piece) {
                return std::nullopt;
            }
            if (piece->first.empty()) {
                return std::make_pair(bytes, piece->second);
            }
            bytes += piece->first;
        }
    }

    std::optional<std::vector<Item>> readAll(xcb_timestamp_t time)
    {
        const auto targets = convert(targets_, time);
        if (!targets) {
            return std::nullopt;
        }
        std::vector<xcb_atom_t> atoms(targets->first.size() / sizeof(xcb_atom_t));
        std::copy_n(reinterpret_cast<const xcb_atom_t*>(targets->first.data()), atoms.size(), atoms.begin());
        std::vector<Item> items;
        for (const xcb_atom_t target : atoms) {
            if (target == targets_ || target == timestamp_
                || std::find(skipped_.begin(), skipped_.end(), target) != skipped_.end()) {
                continue;
            }
            if (auto value = convert(target, time)) {
                items.push_back({target, value->second, std::move(value->first)});
            }
        }
        return items;
    }

    bool takeOwnership()
    {
        xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window_, timeProperty_, XCB_ATOM_INTEGER, 32, 0, nullptr);
        xcb_flush(connection_);
        const auto stamp = nextEvent([&](const xcb_generic_event_t* event) {
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) {
                return false;
            }
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            return notify->window == window_ && notify->atom == timeProperty_;
        }, std::nullopt);
        ownedSince_ = reinterpret_cast<const xcb_property_notify_event_t*>(stamp.get())->time;
        xcb_set_selection_owner(connection_, window_, clipboard_, ownedSince_);
        auto* owner = xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, clipboard_), nullptr);
        const bool owns = owner && owner->owner == window_;
        std::free(owner);
        return owns;
    }

    void handle(const xcb_generic_event_t* event)
    {
        const auto type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_REQUEST) {
            answer(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
        } else if (type == XCB_PROPERTY_NOTIFY) {
            continueTransfer(*reinterpret_cast<const xcb_property_notify_event_t*>(event));
        } else if (type == xfixesNotify_) {
            const auto* change = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
            if (change->owner != window_ && change->owner != XCB_WINDOW_NONE) {
                takeovers_.push_back(change->selection_timestamp);
            }
        }
    }

    void answer(const xcb_selection_request_event_t& request)
    {
        xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
        const auto item = std::find_if(items_.begin(), items_.end(),
                                       [&](const Item& candidate) { return candidate.target == request.target; });
        if (request.selection != clipboard_) {
            property = XCB_ATOM_NONE;
        } else if (request.target == targets_) {
            std::vector<xcb_atom_t> atoms{targets_, timestamp_};
            for (const auto& each : items_) {
                atoms.push_back(each.target);
            }
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                                static_cast<std::uint32_t>(atoms.size()), atoms.data());
        } else if (request.target == timestamp_) {
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_INTEGER, 32,
                                1, &ownedSince_);
        } else if (item != items_.end()) {
            if (item->value.size() > incrementalThreshold) {
                const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(connection_, request.requestor, XCB_CW_EVENT_MASK, &mask);
                const auto size = static_cast<std::uint32_t>(item->value.size());
                xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, incremental_, 32, 1,
                                    &size);
                transfers_.push_back({request.requestor, property, item->type, item->value});
            } else {
                const std::uint8_t format = item->type == XCB_ATOM_ATOM || item->type == XCB_ATOM_INTEGER ? 32 : 8;
                xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, item->type, format,
                                    static_cast<std::uint32_t>(item->value.size() / (format / 8)), item->value.data());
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
        xcb_send_event(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
        xcb_flush(connection_);
    }

    // The requestor deleted the last piece: the next one, and an empty one at the end.
    void continueTransfer(const xcb_property_notify_event_t& notify)
    {
        if (notify.state != XCB_PROPERTY_DELETE) {
            return;
        }
        const auto transfer = std::find_if(transfers_.begin(), transfers_.end(), [&](const IncrementalTransfer& each) {
            return each.requestor == notify.window && each.property == notify.atom;
        });
        if (transfer == transfers_.end()) {
            return;
        }
        const auto length = std::min(incrementalThreshold, transfer->value.size() - transfer->offset);
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, transfer->requestor, transfer->property, transfer->type,
                            8, static_cast<std::uint32_t>(length), transfer->value.data() + transfer->offset);
        transfer->offset += length;
        if (length == 0) {
            transfers_.erase(transfer);
        }
        xcb_flush(connection_);
    }

    int delay_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_atom_t clipboard_ = XCB_ATOM_NONE;
    xcb_atom_t targets_ = XCB_ATOM_NONE;
    xcb_atom_t timestamp_ = XCB_ATOM_NONE;
    xcb_atom_t incremental_ = XCB_ATOM_NONE;
    xcb_atom_t dataProperty_ = XCB_ATOM_NONE;
    xcb_atom_t timeProperty_ = XCB_ATOM_NONE;
    std::vector<xcb_atom_t> skipped_;
    std::uint8_t xfixesNotify_ = 0;
    xcb_timestamp_t ownedSince_ = XCB_CURRENT_TIME;
    std::vector<Item> items_;
    // The times at which other clients took the clipboard, oldest first.
    std::deque<xcb_timestamp_t> takeovers_;
    std::vector<IncrementalTransfer> transfers_;
};

} // namespace

int main(int argc, char* argv[])
{
    int delayMilliseconds = 5;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument == "--delay-ms" && index + 1 < argc) {
            delayMilliseconds = std::stoi(argv[++index]);
        } else {
            fail("unknown argument " + argument);
        }
    }
    Manager manager(delayMilliseconds);
    std::printf("watching\n");
    std::fflush(stdout);
    manager.run();
    return 0;
}
