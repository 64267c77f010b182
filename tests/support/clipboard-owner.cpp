// Stands for an application that copies: takes the CLIPBOARD selection from one window
// and answers conversions of it, as toolkits do.
//
//   clipboard-owner [--type TARGET=VALUE]... [--type-file TARGET=PATH]... [--copies N]
//                   [--gap-ms M] [--exit-after-ms T] [--hang] [--after-other-owner W]
//                   [--incr-above B] [--trickle-ms P] [--answer-delay-ms D] [--on-control-key]
//                   [--busy-ms W] [--late-ms L] [--report-requests] [--report-answers]
//                   [--focus] [--refuse-older] [--announce-twice]
//
// Each copy takes the clipboard again with a fresh server timestamp, M ms after the
// previous one, and prints "copied <n>" once the server has made it the owner. Values
// larger than B bytes (64 KiB by default) go out incrementally (INCR), in 64 KiB chunks;
// with --trickle-ms every value goes out incrementally a byte at a time, each P ms after
// the reader asked for it; with --answer-delay-ms every request is answered D ms after it
// came, in order, as by a busy application. A target may carry one MIME parameter
// ("text/plain;charset=utf-8=VALUE"). --hang takes the clipboard but answers nothing;
// --after-other-owner makes the first copy W ms after another client took the clipboard
// (it prints "waiting" once it watches); --exit-after-ms ends the program T ms after the
// last copy (else it runs until it is terminated). With --on-control-key each copy waits
// for a key pressed with Control held (it grabs those keys, and once it does prints
// "ready" and sets the root window's CLIPBOARD_OWNER_READY) and takes the clipboard at that key press's time, as toolkits do.
// With --busy-ms each copy made on a key first works W ms without answering anything, as an
// editor copying a large text does (key presses meanwhile wait their turn); as Qt does, it
// then takes the clipboard at the newest time it knows, which is no earlier than its
// previous copy was made, answers requests for W/4 ms before it turns to a waiting key
// press, and refuses requests timed before its newest copy. With --late-ms L every copy
// after the first takes the clipboard L ms after the time it gives, answering requests
// meanwhile, as an application busy when the person copied again takes it at the key
// press's time. With --report-requests it prints
// "asked for content" at every request for one of its targets' values; with --report-answers
// "answered" after every answer, or "answer lost" when the requestor's window was gone.
// With --focus it maps a small window of its own and gives it the keyboard focus before it
// copies, as the window a person copies in has it. With --refuse-older it refuses requests
// timed before its newest copy, as toolkits do. With --announce-twice each copy takes the
// clipboard twice at once, at the same time, as GNOME's window manager announces a GTK
// program's copy to X.
#include "ClipboardServing.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using SteadyClock = ClipboardServing::SteadyClock;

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

} // namespace

int main(int argc, char* argv[])
{
    // Target names and their values; text goes out typed as its target (UTF8_STRING,
    // STRING, a MIME type).
    std::vector<std::pair<std::string, std::string>> offers;
    int copies = 1;
    int gapMilliseconds = 0;
    std::optional<int> exitAfterMilliseconds;
    bool hangs = false;
    bool onControlKey = false;
    std::size_t incrementalAbove = ClipboardServing::incrementalChunk;
    std::optional<int> afterOtherOwnerMilliseconds;
    std::optional<int> trickleMilliseconds;
    std::optional<int> answerDelayMilliseconds;
    std::optional<int> busyMilliseconds;
    std::optional<int> lateMilliseconds;
    bool reportsRequests = false;
    bool reportsAnswers = false;
    bool takesFocus = false;
    bool refusesOlder = false;
    bool announcesTwice = false;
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
        } else if (argument == "--trickle-ms") {
            trickleMilliseconds = std::stoi(value());
        } else if (argument == "--answer-delay-ms") {
            answerDelayMilliseconds = std::stoi(value());
        } else if (argument == "--busy-ms") {
            busyMilliseconds = std::stoi(value());
        } else if (argument == "--late-ms") {
            lateMilliseconds = std::stoi(value());
        } else if (argument == "--on-control-key") {
            onControlKey = true;
        } else if (argument == "--report-requests") {
            reportsRequests = true;
        } else if (argument == "--report-answers") {
            reportsAnswers = true;
        } else if (argument == "--hang") {
            hangs = true;
        } else if (argument == "--focus") {
            takesFocus = true;
        } else if (argument == "--refuse-older") {
            refusesOlder = true;
        } else if (argument == "--announce-twice") {
            announcesTwice = true;
        } else if (argument == "--after-other-owner") {
            afterOtherOwnerMilliseconds = std::stoi(value());
        } else {
            fail("unknown argument " + argument);
        }
    }

    ClipboardServing owner("clipboard-owner", "CLIPBOARD_OWNER_TIME", incrementalAbove);
    std::vector<ClipboardServing::Offer> served;
    for (auto& [target, value] : offers) {
        const auto atom = owner.atom(target);
        served.push_back({.target = atom, .type = atom, .value = std::move(value)});
    }
    owner.offer(std::move(served));
    if (reportsRequests) {
        owner.reportContentRequests();
    }
    if (reportsAnswers) {
        owner.reportAnswers();
    }
    if (trickleMilliseconds) {
        owner.trickle(std::chrono::milliseconds(*trickleMilliseconds));
    }
    if (answerDelayMilliseconds) {
        owner.delayAnswers(std::chrono::milliseconds(*answerDelayMilliseconds));
    }
    if (hangs) {
        owner.stopAnswering();
    }
    if (busyMilliseconds || refusesOlder) {
        owner.refuseEarlierRequests();
    }
    if (takesFocus) {
        auto* connection = owner.connection();
        const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const auto window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(connection, window);
        auto* focused = xcb_request_check(
            connection, xcb_set_input_focus_checked(connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME));
        if (focused) {
            fail("could not take the keyboard focus");
        }
    }
    if (afterOtherOwnerMilliseconds) {
        owner.watchOtherOwners();
        std::printf("waiting\n");
        std::fflush(stdout);
        owner.serveUntilOtherOwner();
        owner.serveUntil(SteadyClock::now() + std::chrono::milliseconds(*afterOtherOwnerMilliseconds));
    }
    if (onControlKey) {
        auto* connection = owner.connection();
        const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        auto* grabbed =
            xcb_request_check(connection, xcb_grab_key_checked(connection, 1, screen->root, XCB_MOD_MASK_CONTROL,
                                                               XCB_GRAB_ANY, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (grabbed) {
            fail("could not grab the keys pressed with Control");
        }
        // Also told on the root window, for callers that do not read the output.
        const std::uint32_t ready = 1;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, screen->root, owner.atom("CLIPBOARD_OWNER_READY"),
                            XCB_ATOM_INTEGER, 32, 1, &ready);
        xcb_flush(connection);
        std::printf("ready\n");
        std::fflush(stdout);
    }
    // When the previous copy was made, on the server's clock.
    std::optional<xcb_timestamp_t> previousCopyMadeAt;
    for (int copy = 1; copy <= copies; ++copy) {
        if (onControlKey) {
            const auto press = owner.nextEvent(
                [](const xcb_generic_event_t* event) { return (event->response_type & 0x7f) == XCB_KEY_PRESS; },
                std::nullopt);
            auto time = reinterpret_cast<const xcb_key_press_event_t*>(press.get())->time;
            if (busyMilliseconds) {
                std::this_thread::sleep_for(std::chrono::milliseconds(*busyMilliseconds));
                if (previousCopyMadeAt && static_cast<std::int32_t>(*previousCopyMadeAt - time) > 0) {
                    time = *previousCopyMadeAt;
                }
            }
            if (!owner.takeOwnership(time)) {
                fail("the server did not make us the owner");
            }
            if (busyMilliseconds) {
                previousCopyMadeAt = owner.serverTime();
                owner.serveUntil(SteadyClock::now() + std::chrono::milliseconds(*busyMilliseconds / 4));
            }
            std::printf("copied %d\n", copy);
            std::fflush(stdout);
            continue;
        }
        if (copy > 1) {
            owner.serveUntil(SteadyClock::now() + std::chrono::milliseconds(gapMilliseconds));
        }
        if (copy > 1 && lateMilliseconds) {
            const auto copiedAt = owner.serverTime();
            owner.serveUntil(SteadyClock::now() + std::chrono::milliseconds(*lateMilliseconds));
            if (!owner.takeOwnership(copiedAt)) {
                fail("the server did not make us the owner");
            }
            std::printf("copied %d\n", copy);
            std::fflush(stdout);
            continue;
        }
        // A clipboard manager taking the previous copy over between our reading the server's time
        // and asking for the clipboard makes the server refuse that older time: an application
        // copying now asks again, at a newer one.
        bool owns = false;
        xcb_timestamp_t ownedAt = 0;
        for (int attempt = 0; attempt < 3 && !owns; ++attempt) {
            ownedAt = owner.serverTime();
            owns = owner.takeOwnership(ownedAt);
        }
        if (!owns || (announcesTwice && !owner.takeOwnership(ownedAt))) {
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
