// Behaves like a desktop clipboard manager: whenever another client takes CLIPBOARD,
// it reads the new owner's targets and their bytes, then takes the clipboard itself
// from its own window after --delay-ms D (5 by default), offering the same targets and
// bytes, so the copy survives its application.
//
//   clipboard-manager [--delay-ms D]
//
// Prints "watching" once it listens, and "managed <n>" after its n-th takeover; for callers
// that do not read the output, it also sets the root window's CLIPBOARD_MANAGER_MANAGED to 0,
// then to n.
#include "ClipboardServing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using SteadyClock = ClipboardServing::SteadyClock;

constexpr auto readLimit = std::chrono::seconds(2);

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "clipboard-manager: %s\n", message.c_str());
    std::exit(2);
}

class Manager {
public:
    explicit Manager(int delayMilliseconds)
        : delay_(delayMilliseconds), serving_("clipboard-manager", "CLIPBOARD_MANAGER_TIME")
    {
        dataProperty_ = serving_.atom("CLIPBOARD_MANAGER_DATA");
        for (const char* name : {"MULTIPLE", "SAVE_TARGETS", "DELETE"}) {
            skipped_.push_back(serving_.atom(name));
        }
        serving_.watchOtherOwners();
    }

    void announceManaged(std::uint32_t managed)
    {
        auto* connection = serving_.connection();
        const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, screen->root, serving_.atom("CLIPBOARD_MANAGER_MANAGED"),
                            XCB_ATOM_INTEGER, 32, 1, &managed);
        xcb_flush(connection);
    }

    void run()
    {
        int managed = 0;
        auto& takeovers = serving_.otherOwners();
        while (true) {
            serving_.serveUntilOtherOwner();
            const auto time = takeovers.front();
            takeovers.pop_front();
            const auto noticed = SteadyClock::now();
            auto offers = readAll(time);
            if (!offers) {
                continue;
            }
            serving_.serveUntil(noticed + std::chrono::milliseconds(delay_));
            serving_.offer(std::move(*offers));
            if (serving_.takeOwnership()) {
                std::printf("managed %d\n", ++managed);
                std::fflush(stdout);
                announceManaged(managed);
            }
        }
    }

private:
    // The property's whole value and type; nullopt when it is missing.
    std::optional<std::pair<std::string, xcb_atom_t>> takeProperty()
    {
        auto* connection = serving_.connection();
        auto* reply = xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 1, serving_.window(), dataProperty_, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1fffffff),
            nullptr);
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
        const auto window = serving_.window();
        xcb_convert_selection(serving_.connection(), window, serving_.clipboard(), target, dataProperty_, time);
        xcb_flush(serving_.connection());
        const auto deadline = SteadyClock::now() + readLimit;
        const auto answer = serving_.nextEvent(
            [&](const xcb_generic_event_t* event) {
                return (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY
                       && reinterpret_cast<const xcb_selection_notify_event_t*>(event)->requestor == window;
            },
            deadline);
        if (!answer || reinterpret_cast<const xcb_selection_notify_event_t*>(answer.get())->property == XCB_ATOM_NONE) {
            return std::nullopt;
        }
        auto value = takeProperty();
        if (!value || value->second != serving_.incremental()) {
            return value;
        }
        std::string bytes;
        while (true) {
            const auto chunk = serving_.nextEvent(
                [&](const xcb_generic_event_t* event) {
                    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) {
                        return false;
                    }
                    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                    return notify->window == window && notify->atom == dataProperty_
                           && notify->state == XCB_PROPERTY_NEW_VALUE;
                },
                SteadyClock::now() + readLimit);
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

    // Every target the owner offers with its bytes, to be offered again as they came.
    std::optional<std::vector<ClipboardServing::Offer>> readAll(xcb_timestamp_t time)
    {
        const auto targets = convert(serving_.targets(), time);
        if (!targets) {
            return std::nullopt;
        }
        std::vector<xcb_atom_t> atoms(targets->first.size() / sizeof(xcb_atom_t));
        std::copy_n(reinterpret_cast<const xcb_atom_t*>(targets->first.data()), atoms.size(), atoms.begin());
        std::vector<ClipboardServing::Offer> offers;
        for (const xcb_atom_t target : atoms) {
            if (target == serving_.targets() || target == serving_.timestamp()
                || std::find(skipped_.begin(), skipped_.end(), target) != skipped_.end()) {
                continue;
            }
            if (auto value = convert(target, time)) {
                const auto type = value->second;
                const std::uint8_t format = type == XCB_ATOM_ATOM || type == XCB_ATOM_INTEGER ? 32 : 8;
                offers.push_back({.target = target, .type = type, .value = std::move(value->first), .format = format});
            }
        }
        return offers;
    }

    int delay_;
    ClipboardServing serving_;
    xcb_atom_t dataProperty_ = XCB_ATOM_NONE;
    std::vector<xcb_atom_t> skipped_;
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
    manager.announceManaged(0);
    std::printf("watching\n");
    std::fflush(stdout);
    manager.run();
    return 0;
}
