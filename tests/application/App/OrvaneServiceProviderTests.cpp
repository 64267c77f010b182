/*
 * Checks how request arguments turn into files to hand on, or into a refusal.
 * OrvaneServiceProvider converts local paths and file URLs into encoded file URLs, and
 * FinderServiceCoordinator puts it behind a request channel that also carries show, toggle and
 * offer requests. An empty answer means the request was accepted, while a text is the message for
 * the sender. The tests record what reaches the callbacks and use a LifetimeGuard as the owner,
 * whose end must turn later requests away.
 */
#include "App/FinderServiceCoordinator.h"
#include "App/OrvaneServiceProvider.h"
#include "Support/LifetimeGuard.h"

#include <gtest/gtest.h>

namespace {

// Source lookups are counted apart from calls, so a test can tell that a refused request did not
// even look up the source application.
struct Received {
    int calls = 0;
    std::vector<std::string> fileURLs;
    std::optional<CopySourceApplication> source;
    std::optional<OrvaneServiceProvider::HandOver> handOver;
    int sourceResolutions = 0;
};

// The callbacks hold a reference to received, so it must outlive the provider. The owner is held
// through a watcher and may end earlier.
OrvaneServiceProvider makeProvider(Received& received, const LifetimeGuard& owner)
{
    return OrvaneServiceProvider(
        [&received](std::vector<std::string> urls, std::optional<CopySourceApplication> source,
                    OrvaneServiceProvider::HandOver handOver) {
            ++received.calls;
            received.fileURLs = std::move(urls);
            received.source = std::move(source);
            received.handOver = handOver;
        },
        [&received] {
            ++received.sourceResolutions;
            return CopySourceApplication{.bundleIdentifier = "pcmanfm", .localizedName = "File Manager"};
        },
        owner.watcher());
}

TEST(OrvaneServiceProvider, HandsOnLocalFilesInOrderAndRefusesAnythingElse)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> expected; // empty: "No files to summarize."
    };
    // A request is accepted or refused as a whole: the valid /tmp/a.txt is not handed on when a
    // web address follows it. In the encoding case the raw byte E9 becomes %E9, the space %20, the
    // percent sign %25, # becomes %23 and ? becomes %3F. The space after \xE9 also ends the hex
    // escape, which would otherwise take in the digits that follow.
    const Case cases[] = {
        {"two paths, in order",
         {"/home/me/b.txt", "/home/me/a.txt"},
         {"file:///home/me/b.txt", "file:///home/me/a.txt"}},
        {"a local file URL", {"file:///home/me/notes.txt"}, {"file:///home/me/notes.txt"}},
        {"localhost", {"file://localhost/tmp/x.txt"}, {"file:///tmp/x.txt"}},
        {"names keep every byte", {"/tmp/caf\xE9 50%#1?.txt"}, {"file:///tmp/caf%E9%2050%25%231%3F.txt"}},
        {"nothing", {}, {}},
        {"text", {"hello"}, {}},
        {"a relative path", {"notes.txt"}, {}},
        {"a relative file URL", {"file:notes.txt"}, {}},
        {"another host", {"file://server/share/a.txt"}, {}},
        {"a web address empties the request", {"/tmp/a.txt", "https://example.com/a.txt"}, {}},
    };
    const LifetimeGuard owner;
    for (const Case& testCase : cases) {
        // Fresh for each case, so the call count starts at zero.
        Received received;
        OrvaneServiceProvider provider = makeProvider(received, owner);
        const std::optional<std::string> answer =
            provider.takeFiles(testCase.arguments, OrvaneServiceProvider::HandOver::sent);
        if (testCase.expected.empty()) {
            EXPECT_EQ(answer, "No files to summarize.") << testCase.name;
            EXPECT_EQ(received.calls, 0) << testCase.name;
        } else {
            EXPECT_EQ(answer, std::nullopt) << testCase.name;
            EXPECT_EQ(received.calls, 1) << testCase.name;
            EXPECT_EQ(received.fileURLs, testCase.expected) << testCase.name;
            // ASSERT leaves the whole test, not just this case, because the next line dereferences
            // the source.
            ASSERT_TRUE(received.source) << testCase.name;
            EXPECT_EQ(received.source->bundleIdentifier, "pcmanfm");
        }
    }
}

TEST(OrvaneServiceProvider, OnceItsOwnerIsGoneItResolvesNothingAndSaysTheApplicationIsQuitting)
{
    Received received;
    auto owner = std::make_unique<LifetimeGuard>();
    OrvaneServiceProvider provider = makeProvider(received, *owner);
    // Ends the owner while the provider still holds its watcher.
    owner.reset();
    EXPECT_EQ(provider.takeFiles({"/home/me/notes.txt"}, OrvaneServiceProvider::HandOver::offered),
              "Orvane is quitting. Send the files again once it has started.");
    // Zero lookups show that the owner is checked before the source application is resolved.
    EXPECT_EQ(received.sourceResolutions, 0);
    EXPECT_EQ(received.calls, 0);
}

// Stands in for the real channel by keeping the handler installed last. request() calls it
// directly, so the answer and any callback effects are there when it returns.
class RecordingChannel : public ServicesRequestChannel {
public:
    // Installing an empty handler counts as removal, which is what hasHandler() reports.
    void install(Handler handler) override { handler_ = std::move(handler); }
    bool hasHandler() const { return static_cast<bool>(handler_); }
    // Needs an installed handler.
    std::optional<std::string> request(const std::vector<std::string>& arguments) { return handler_(arguments); }

private:
    Handler handler_;
};

TEST(FinderServiceCoordinator, InstallsItsProviderOnTheChannelAStartAgainReplacesItAndItsEndTakesItBack)
{
    RecordingChannel channel;
    const LifetimeGuard owner;
    // Held by pointer so that the test can end the coordinator while the channel lives on.
    auto coordinator = std::make_unique<FinderServiceCoordinator>(channel);
    std::vector<std::string> firstHandler;
    std::vector<std::string> secondHandler;
    // The second argument may be null; file requests are still accepted without it.
    coordinator->start([&](std::vector<std::string> urls, auto, auto) { firstHandler = urls; }, nullptr, [] {}, [] {},
                       owner.watcher());
    EXPECT_EQ(channel.request({"/tmp/a.txt"}), std::nullopt);
    coordinator->start([&](std::vector<std::string> urls, auto, auto) { secondHandler = urls; }, nullptr, [] {}, [] {},
                       owner.watcher());
    EXPECT_EQ(channel.request({"/tmp/b.txt"}), std::nullopt);
    // Both handlers overwrite their list, so a first handler still called after the second start
    // would show b.txt here.
    EXPECT_EQ(firstHandler, std::vector<std::string>{"file:///tmp/a.txt"});
    EXPECT_EQ(secondHandler, std::vector<std::string>{"file:///tmp/b.txt"});
    EXPECT_EQ(channel.request({"plain text"}), "No files to summarize.");

    coordinator.reset();
    EXPECT_FALSE(channel.hasHandler()) << "the channel may outlive the coordinator";
}

// A second start's request shows the panel and hands no file on; a file argument spelled like it
// is still a file request, and once the runtime is gone the request is answered as closed.
TEST(FinderServiceCoordinator, AShowRequestShowsThePanelWhileTheOwnerLives)
{
    RecordingChannel channel;
    auto owner = std::make_unique<LifetimeGuard>();
    FinderServiceCoordinator coordinator(channel);
    int shown = 0;
    std::vector<std::vector<std::string>> files;
    // The third callback shows the panel and the fourth toggles it. ADD_FAILURE marks the test as
    // failed but lets it run on.
    coordinator.start([&](std::vector<std::string> urls, auto, auto) { files.push_back(urls); }, nullptr, [&] { ++shown; },
                      [] { ADD_FAILURE() << "a show request toggles nothing"; }, owner->watcher());

    EXPECT_EQ(channel.request({ServicesRequestChannel::showPanelRequest}), std::nullopt);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(channel.request({"/tmp/show"}), std::nullopt);
    // The show word counts when it stands alone. With a path behind it the request is read as
    // files, and since the word is no local file, the whole request is refused and the panel is
    // not shown again.
    EXPECT_EQ(channel.request({ServicesRequestChannel::showPanelRequest, "/tmp/a.txt"}), "No files to summarize.");
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(files, std::vector<std::vector<std::string>>{{"file:///tmp/show"}});

    // The coordinator and its handler are still in place, so the refusal below comes from the
    // ended owner.
    owner.reset();
    EXPECT_EQ(channel.request({ServicesRequestChannel::showPanelRequest}), ServicesRequestChannel::closedMessage);
    EXPECT_EQ(shown, 1);
}

// Files a desktop entry handed over come as an offer, files alone as sent; the offer's word is
// never taken for a file, and an offer of nothing is refused like any empty request.
TEST(FinderServiceCoordinator, AnOfferRequestHandsItsFilesOnAsOfferedAndFilesAloneAsSent)
{
    RecordingChannel channel;
    const LifetimeGuard owner;
    FinderServiceCoordinator coordinator(channel);
    using HandOver = OrvaneServiceProvider::HandOver;
    std::vector<std::pair<std::vector<std::string>, HandOver>> received;
    coordinator.start([&](std::vector<std::string> urls, auto, HandOver handOver) { received.emplace_back(urls, handOver); },
                      nullptr, [] {}, [] {}, owner.watcher());

    // The offer word has its meaning in first place, where it is taken off before the rest is read
    // as files. In {offer, offer} the second one remains and is no file; in {"/tmp/d.txt", offer}
    // it stands last and spoils the request, so d.txt is not handed on either.
    const std::string offer = ServicesRequestChannel::offerFilesRequest;
    EXPECT_EQ(channel.request({offer, "/tmp/a.txt", "file:///tmp/b.txt"}), std::nullopt);
    EXPECT_EQ(channel.request({"/tmp/c.txt"}), std::nullopt);
    EXPECT_EQ(channel.request({offer}), "No files to summarize.");
    EXPECT_EQ(channel.request({offer, offer}), "No files to summarize.");
    EXPECT_EQ(channel.request({"/tmp/d.txt", offer}), "No files to summarize.");
    // Five requests leave two entries, because the three refused ones must not reach the handler.
    const std::vector<std::pair<std::vector<std::string>, HandOver>> expected{
        {{"file:///tmp/a.txt", "file:///tmp/b.txt"}, HandOver::offered},
        {{"file:///tmp/c.txt"}, HandOver::sent},
    };
    EXPECT_EQ(received, expected);
}

// `orvane --toggle-panel`'s request takes the toggle path and neither shows the panel nor hands a
// file on; once the runtime is gone it is answered as closed.
TEST(FinderServiceCoordinator, AToggleRequestTogglesThePanelWhileTheOwnerLives)
{
    RecordingChannel channel;
    auto owner = std::make_unique<LifetimeGuard>();
    FinderServiceCoordinator coordinator(channel);
    int shown = 0;
    int toggled = 0;
    std::vector<std::vector<std::string>> files;
    // Separate counters for showing and toggling reveal a request that takes the wrong path.
    coordinator.start([&](std::vector<std::string> urls, auto, auto) { files.push_back(urls); }, nullptr, [&] { ++shown; },
                      [&] { ++toggled; }, owner->watcher());

    // Sent twice to show that repeated requests are passed on one by one: the count reaches 2,
    // while shown stays 0.
    EXPECT_EQ(channel.request({ServicesRequestChannel::togglePanelRequest}), std::nullopt);
    EXPECT_EQ(channel.request({ServicesRequestChannel::togglePanelRequest}), std::nullopt);
    EXPECT_EQ(toggled, 2);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(channel.request({"/tmp/toggle"}), std::nullopt);
    // As with the show word, a path behind it makes this a file request that is refused, so the
    // toggle count stays at 2.
    EXPECT_EQ(channel.request({ServicesRequestChannel::togglePanelRequest, "/tmp/a.txt"}), "No files to summarize.");
    EXPECT_EQ(toggled, 2);
    EXPECT_EQ(files, std::vector<std::vector<std::string>>{{"file:///tmp/toggle"}});

    // After this the answer changes to the closed message and the toggle callback must not run
    // again.
    owner.reset();
    EXPECT_EQ(channel.request({ServicesRequestChannel::togglePanelRequest}), ServicesRequestChannel::closedMessage);
    EXPECT_EQ(toggled, 2);
}

} // namespace
