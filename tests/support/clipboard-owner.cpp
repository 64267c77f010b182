// Stands for an application that copies: takes the CLIPBOARD selection from one window
// and answers conversions of it, as toolkits do.
//
//   clipboard-owner [--type TARGET=VALUE]... [--type-file TARGET=PATH]... [--copies N]
//                   [--gap-ms M] [--exit-after-ms T] [--hang] [--after-other-owner W]
//                   [--incr-above B]
//
// Each copy takes the clipboard again with a fresh server timestamp, M ms after the
// previous one, and prints "copied <n>" once the server has made it the owner. Values
// larger than B bytes (64 KiB by default) go out incrementally (INCR), in 64 KiB chunks. A target may carry one MIME parameter
// ("text/plain;charset=utf-8=VALUE"). --hang takes the clipboard but answers nothing;
// --after-other-owner makes the first copy W ms after another client took the clipboard
// (it prints "waiting" once it watches); --exit-after-ms ends the program T ms after the
// last copy (else it runs until it is terminated).
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t incrementalChunk = 64 * 1024;

struct Offer {
    std::string target;
    std::string value;
    xcb_atom_t atom = XCB_ATOM_NONE;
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
    std::fprintf(stderr, "clipboard-owner: %s\n", message.c_str());
    std::exit(2);
}

// TARGET=VALUE, where TARGET may hold one ";name=value" parameter.
std::pair<std::string, std::string> splitAssignment(const std::string& text)
{
    auto split = text.find('=');
    const auto parameter = text.find(';');
    if (split != std::string::npos && parameter != std::string::npos && parameter < split) {
        split = text.find('=', split + 1);
    }
    if (split == std::string::npos) {
        fail("expected TARGET=VALUE, got " + text);
    }
    return {text.substr(0, split), text.substr(split + 1)};
}

class Owner {
public:
    Owner(std::vector<Offer> offers, bool hangs, std::size_t incrementalAbove)
        : offers_(std::move(offers)), hangs_(hangs), incrementalAbove_(incrementalAbove)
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
        timeProperty_ = atom("CLIPBOARD_OWNER_TIME");
        for (auto& offer : offers_) {
            offer.atom = atom(offer.target);
        }
    }

    ~Owner() { xcb_disconnect(connection_); }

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
        xcb_flush(connection_);
    }

    bool otherOwnerSeen() const { return otherOwnerSeen_; }

    // Takes the clipboard with a real server timestamp; true once the server says we own it.
    bool copy()
    {
        xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window_, timeProperty_, XCB_ATOM_INTEGER, 32, 0, nullptr);
        xcb_flush(connection_);
        const auto time = waitFor([&](const xcb_generic_event_t* event) {
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) {
                return false;
            }
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            return notify->window == window_ && notify->atom == timeProperty_;
        });
        ownedSince_ = reinterpret_cast<const xcb_property_notify_event_t*>(time.get())->time;
        xcb_set_selection_owner(connection_, window_, clipboard_, ownedSince_);
        auto* owner = xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, clipboard_), nullptr);
        const bool owns = owner && owner->owner == window_;
        std::free(owner);
        return owns;
    }

    // Serves events until `deadline`, or forever without one.
    void serveUntil(std::optional<SteadyClock::time_point> deadline)
    {
        while (true) {
            while (auto* event = xcb_poll_for_event(connection_)) {
                handle(event);
                std::free(event);
            }
            if (xcb_connection_has_error(connection_)) {
                fail("lost the X connection");
            }
            int timeout = -1;
            if (deadline) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - SteadyClock::now()).count();
                if (left <= 0) {
                    return;
                }
                timeout = static_cast<int>(left);
            }
            if (stopsAtOtherOwner_ && otherOwnerSeen_) {
                return;
            }
            pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
            poll(&descriptor, 1, timeout);
        }
    }

    // Serves events until another client takes the clipboard.
    void serveUntilOtherOwner()
    {
        stopsAtOtherOwner_ = true;
        serveUntil(std::nullopt);
        stopsAtOtherOwner_ = false;
    }

private:
    using Event = std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>;

    template <typename Predicate>
    Event waitFor(Predicate matches)
    {
        while (true) {
            Event event(xcb_wait_for_event(connection_), &std::free);
            if (!event) {
                fail("lost the X connection");
            }
            if (matches(event.get())) {
                return event;
            }
            handle(event.get());
        }
    }

    void handle(const xcb_generic_event_t* event)
    {
        const auto type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_REQUEST) {
            answer(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
        } else if (type == XCB_PROPERTY_NOTIFY) {
            continueTransfer(*reinterpret_cast<const xcb_property_notify_event_t*>(event));
        } else if (xfixesNotify_ != 0 && type == xfixesNotify_) {
            const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
            if (notify->owner != window_ && notify->owner != XCB_WINDOW_NONE) {
                otherOwnerSeen_ = true;
            }
        }
    }

    void answer(const xcb_selection_request_event_t& request)
    {
        if (hangs_) {
            return;
        }
        xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
        const auto offer = std::find_if(offers_.begin(), offers_.end(),
                                        [&](const Offer& candidate) { return candidate.atom == request.target; });
        if (request.selection != clipboard_) {
            property = XCB_ATOM_NONE;
        } else if (request.target == targets_) {
            std::vector<xcb_atom_t> atoms{targets_, timestamp_};
            for (const auto& each : offers_) {
                atoms.push_back(each.atom);
            }
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                                static_cast<std::uint32_t>(atoms.size()), atoms.data());
        } else if (request.target == timestamp_) {
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_INTEGER, 32,
                                1, &ownedSince_);
        } else if (offer != offers_.end()) {
            // Text goes out typed as its target (UTF8_STRING, STRING, a MIME type).
            const xcb_atom_t valueType = offer->atom;
            if (offer->value.size() > incrementalAbove_) {
                const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(connection_, request.requestor, XCB_CW_EVENT_MASK, &mask);
                const auto size = static_cast<std::uint32_t>(offer->value.size());
                xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, incremental_, 32, 1,
                                    &size);
                transfers_.push_back({request.requestor, property, valueType, offer->value});
            } else {
                xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, valueType, 8,
                                    static_cast<std::uint32_t>(offer->value.size()), offer->value.data());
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
        const auto length = std::min(incrementalChunk, transfer->value.size() - transfer->offset);
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, transfer->requestor, transfer->property, transfer->type,
                            8, static_cast<std::uint32_t>(length), transfer->value.data() + transfer->offset);
        transfer->offset += length;
        if (length == 0) {
            transfers_.erase(transfer);
        }
        xcb_flush(connection_);
    }

    std::vector<Offer> offers_;
    bool hangs_;
    std::size_t incrementalAbove_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_atom_t clipboard_ = XCB_ATOM_NONE;
    xcb_atom_t targets_ = XCB_ATOM_NONE;
    xcb_atom_t timestamp_ = XCB_ATOM_NONE;
    xcb_atom_t incremental_ = XCB_ATOM_NONE;
    xcb_atom_t timeProperty_ = XCB_ATOM_NONE;
    std::uint8_t xfixesNotify_ = 0;
    bool otherOwnerSeen_ = false;
    bool stopsAtOtherOwner_ = false;
    xcb_timestamp_t ownedSince_ = XCB_CURRENT_TIME;
    std::vector<IncrementalTransfer> transfers_;
};

} // namespace

int main(int argc, char* argv[])
{
    std::vector<Offer> offers;
    int copies = 1;
    int gapMilliseconds = 0;
    std::optional<int> exitAfterMilliseconds;
    bool hangs = false;
    std::size_t incrementalAbove = incrementalChunk;
    std::optional<int> afterOtherOwnerMilliseconds;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        const auto value = [&]() -> std::string {
            if (index + 1 >= argc) {
                fail(argument + " needs a value");
            }
            return argv[++index];
        };
        if (argument == "--type") {
            auto [target, text] = splitAssignment(value());
            offers.push_back({target, text});
        } else if (argument == "--type-file") {
            auto [target, path] = splitAssignment(value());
            std::ifstream file(path, std::ios::binary);
            if (!file) {
                fail("cannot read " + path);
            }
            offers.push_back({target, std::string(std::istreambuf_iterator<char>(file), {})});
        } else if (argument == "--copies") {
            copies = std::stoi(value());
        } else if (argument == "--gap-ms") {
            gapMilliseconds = std::stoi(value());
        } else if (argument == "--exit-after-ms") {
            exitAfterMilliseconds = std::stoi(value());
        } else if (argument == "--incr-above") {
            incrementalAbove = std::stoul(value());
        } else if (argument == "--hang") {
            hangs = true;
        } else if (argument == "--after-other-owner") {
            afterOtherOwnerMilliseconds = std::stoi(value());
        } else {
            fail("unknown argument " + argument);
        }
    }

    Owner owner(std::move(offers), hangs, incrementalAbove);
    if (afterOtherOwnerMilliseconds) {
        owner.watchOtherOwners();
        std::printf("waiting\n");
        std::fflush(stdout);
        owner.serveUntilOtherOwner();
        owner.serveUntil(SteadyClock::now() + std::chrono::milliseconds(*afterOtherOwnerMilliseconds));
    }
    for (int copy = 1; copy <= copies; ++copy) {
        if (copy > 1) {
            owner.serveUntil(SteadyClock::now() + std::chrono::milliseconds(gapMilliseconds));
        }
        if (!owner.copy()) {
            fail("the server did not make us the owner");
        }
        std::printf("copied %d\n", copy);
        std::fflush(stdout);
    }
    if (exitAfterMilliseconds) {
        owner.serveUntil(SteadyClock::now() + std::chrono::milliseconds(*exitAfterMilliseconds));
        return 0;
    }
    owner.serveUntil(std::nullopt);
    return 0;
}
