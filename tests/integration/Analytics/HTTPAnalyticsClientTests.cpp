#include "linux/HTTPAnalyticsClient.h"

#include "Analytics/AnalyticsConfiguration.h"
#include "Analytics/AnalyticsServiceTracker.h"
#include "fake/ManualClock.h"
#include "linux/qt/QtNetworkHTTPTransport.h"

#include "LoopbackHttpServer.h"
#include "RunTask.h"
#include "TemporaryFolder.h"

#include <QCoreApplication>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;

const std::string token = "0123456789abcdef0123456789abcdef";

std::string readText(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

unsigned modeOf(const std::filesystem::path& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

class HTTPAnalyticsClientTest : public testing::Test {
protected:
    TemporaryFolder temporary;
    std::filesystem::path folder = temporary / "data" / "org.orvane.Orvane" / "analytics";
    LoopbackHttpServer server;
    QtNetworkHTTPTransport transport;
    std::string endpoint = server.baseUrl() + "/track";

    std::unique_ptr<HTTPAnalyticsClient> makeClient(std::map<std::string, std::string> superProperties = {})
    {
        return std::make_unique<HTTPAnalyticsClient>(
            AnalyticsClientConfiguration{.superProperties = std::move(superProperties)}, token, endpoint, folder,
            transport, [] { return Date{1'800'000'000.25}; });
    }

    // The events of the stored queue.
    json storedQueue() const
    {
        const auto file = folder / "queue.json";
        return std::filesystem::exists(file) ? json::parse(readText(file)) : json::array();
    }

    static void settle(HTTPAnalyticsClient& client) { runTask(client.waitUntilIdle()); }
};

TEST_F(HTTPAnalyticsClientTest, WithoutAValidTokenAndEndpointNothingIsRecordedStoredOrSent)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", endpoint},
        {"0123456789ABCDEF0123456789ABCDEF", endpoint},
        {token.substr(1), endpoint},
        {token + "0", endpoint},
        {token, ""},
        {token, "http://example.com/track"},
        {token, "ftp://127.0.0.1/track"},
        {token, "not a url"},
    };
    for (const auto& [caseToken, caseEndpoint] : cases) {
        HTTPAnalyticsClient client({}, caseToken, caseEndpoint, folder, transport);
        EXPECT_FALSE(client.isActive()) << caseToken << " " << caseEndpoint;
        EXPECT_TRUE(client.hasOptedOut());
        client.optIn();
        client.track("app_launched", {});
        client.flush();
        client.optOut();
        settle(client);
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(std::filesystem::exists(temporary / "data"));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HTTPAnalyticsClientTest, AcceptsHttpsEndpointsAndPlainHttpOnlyOnLoopback)
{
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://analytics.example.com/track", true},
        {"http://127.0.0.1:8080/track", true},
        {"http://localhost/track", true},
        {"http://[::1]:9000/", true},
        {"http://example.com/track", false},
        {"http://127.0.0.1.example.com/", false},
        {"https://user:secret@analytics.example.com/", false},
        {"https:///track", false},
    };
    for (const auto& [url, allowed] : cases) {
        EXPECT_EQ(HTTPAnalyticsClient::isAllowedEndpoint(url), allowed) << url;
    }
}

TEST_F(HTTPAnalyticsClientTest, TwentyTrackedEventsGoOutAsOnePost)
{
    server.setHandler([](const LoopbackRecordedRequest&) { return LoopbackResponse::json(200, "{}"); });
    ManualClock clock;
    AnalyticsServiceTracker tracker(
        true, {{"platform", "linux"}, {"app_version", "1.0"}},
        [this](AnalyticsClientConfiguration configuration) {
            return std::make_unique<HTTPAnalyticsClient>(std::move(configuration), token, endpoint, folder, transport);
        },
        clock);
    for (int index = 0; index < 20; ++index) {
        tracker.track(AnalyticsEvent{.name = "summary_started",
                                     .properties = {{"input_character_count", {AnalyticsPropertyValue::Integer{index}}},
                                                    {"platform", {AnalyticsPropertyValue::String{"overridden"}}},
                                                    {"has_model", {AnalyticsPropertyValue::Boolean{true}}}}});
    }
    ASSERT_TRUE(runTask(server.waitForRequests(1)));
    QCoreApplication::processEvents();
    ASSERT_EQ(server.requests().size(), 1u);
    const auto& request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/track");
    EXPECT_EQ(request.header("Content-Type"), "application/json");

    const auto body = json::parse(request.body);
    EXPECT_EQ(body.at("token"), token);
    EXPECT_EQ(body.at("geolocation"), false);
    const auto& events = body.at("events");
    ASSERT_EQ(events.size(), 20u);
    std::set<std::string> insertIds;
    for (std::size_t index = 0; index < events.size(); ++index) {
        const auto& event = events[index];
        EXPECT_EQ(event.at("event"), "summary_started");
        EXPECT_EQ(event.at("properties"), (json{{"app_version", "1.0"},
                                                {"has_model", true},
                                                {"input_character_count", index},
                                                {"platform", "overridden"}}));
        EXPECT_EQ(event.at("distinct_id"), events[0].at("distinct_id"));
        EXPECT_TRUE(event.at("time").is_number_integer());
        insertIds.insert(event.at("insert_id").get<std::string>());
    }
    EXPECT_EQ(insertIds.size(), 20u);
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

TEST_F(HTTPAnalyticsClientTest, TheApplicationsEventsReachTheServiceNamingLinux)
{
    server.setHandler([](const LoopbackRecordedRequest&) { return LoopbackResponse::json(200, "{}"); });
    ManualClock clock;
    AnalyticsServiceTracker tracker(
        true, AnalyticsConfiguration::superProperties(),
        [this](AnalyticsClientConfiguration configuration) {
            return std::make_unique<HTTPAnalyticsClient>(std::move(configuration), token, endpoint, folder, transport);
        },
        clock);
    for (int index = 0; index < AnalyticsServiceTracker::batchSize; ++index) {
        tracker.track(AnalyticsEvent::settingsOpened());
    }
    ASSERT_TRUE(runTask(server.waitForRequests(1)));
    QCoreApplication::processEvents();
    ASSERT_EQ(server.requests().size(), 1u);
    const auto events = json::parse(server.requests().front().body).at("events");
    ASSERT_EQ(events.size(), 20u);
    for (const auto& event : events) {
        EXPECT_EQ(event.at("event"), "settings_opened");
        EXPECT_EQ(event.at("properties").at("platform"), "linux");
        EXPECT_EQ(event.at("properties").at("environment"), "release");
        EXPECT_EQ(event.at("properties").at("app_version"),
                  AnalyticsConfiguration::superProperties().at("app_version"));
    }
}

TEST_F(HTTPAnalyticsClientTest, TheQueueAndTheOptOutSurviveANewClient)
{
    std::string distinctId;
    {
        auto client = makeClient({{"platform", "linux"}});
        client->track("app_launched", {{"is_first_launch", {AnalyticsPropertyValue::Boolean{true}}}});
        client->track("settings_opened", {});
        settle(*client);
        // Stored without the token, readable by the person alone.
        EXPECT_EQ(readText(folder / "queue.json").find(token), std::string::npos);
        EXPECT_EQ(readText(folder / "state.json").find(token), std::string::npos);
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_EQ(modeOf(folder / "queue.json"), 0600u);
        EXPECT_EQ(modeOf(folder / "state.json"), 0600u);
        distinctId = storedQueue().at(0).at("distinct_id");
    }
    {
        server.enqueue(LoopbackResponse::json(200, "{}"));
        auto client = makeClient();
        EXPECT_FALSE(client->hasOptedOut());
        client->track("settings_opened", {});
        client->flush();
        settle(*client);
        ASSERT_EQ(server.requests().size(), 1u);
        const auto events = json::parse(server.requests().front().body).at("events");
        ASSERT_EQ(events.size(), 3u);
        EXPECT_EQ(events[0].at("event"), "app_launched");
        EXPECT_EQ(events[0].at("properties"), (json{{"is_first_launch", true}, {"platform", "linux"}}));
        EXPECT_EQ(events[0].at("time"), 1'800'000'000'250);
        EXPECT_EQ(events[2].at("distinct_id"), distinctId);
        EXPECT_FALSE(std::filesystem::exists(folder / "queue.json"));

        client->track("settings_opened", {});
        client->optOut();
        settle(*client);
    }
    {
        auto client = makeClient();
        EXPECT_TRUE(client->hasOptedOut());
        EXPECT_FALSE(std::filesystem::exists(folder / "queue.json"));
        EXPECT_EQ(readText(folder / "state.json").find(distinctId), std::string::npos);
        client->track("settings_opened", {});
        client->flush();
        settle(*client);
        EXPECT_EQ(server.requests().size(), 1u);

        // Opting in again starts over with a new id.
        client->optIn();
        client->track("settings_opened", {});
        settle(*client);
        const auto queue = storedQueue();
        ASSERT_EQ(queue.size(), 1u);
        EXPECT_NE(queue[0].at("distinct_id"), distinctId);
    }
}

TEST_F(HTTPAnalyticsClientTest, TheAnswerDecidesWhetherEventsStay)
{
    const std::vector<std::pair<int, std::size_t>> cases = {
        {200, 0}, {202, 0}, {400, 0}, {413, 0}, {408, 1}, {429, 1}, {500, 1}, {503, 1},
    };
    for (const auto& [status, remaining] : cases) {
        std::filesystem::remove_all(folder);
        server.enqueue(LoopbackResponse::json(status, "{}"));
        auto client = makeClient();
        client->track("settings_opened", {});
        client->flush();
        settle(*client);
        EXPECT_EQ(storedQueue().size(), remaining) << status;
    }

    // Nobody listening: the events wait for the next flush.
    std::filesystem::remove_all(folder);
    const auto unreachable = "http://127.0.0.1:" + std::to_string(LoopbackHttpServer().port()) + "/track";
    HTTPAnalyticsClient client({}, token, unreachable, folder, transport);
    client.track("settings_opened", {});
    client.flush();
    settle(client);
    EXPECT_EQ(storedQueue().size(), 1u);
}

TEST_F(HTTPAnalyticsClientTest, KeepsTheNewestThousandAndSendsThemFiftyAtATime)
{
    server.setHandler([](const LoopbackRecordedRequest&) { return LoopbackResponse::json(200, "{}"); });
    auto client = makeClient();
    for (int index = 0; index < 1005; ++index) {
        client->track("event_" + std::to_string(index), {});
    }
    settle(*client);
    const auto queue = storedQueue();
    ASSERT_EQ(queue.size(), 1000u);
    EXPECT_EQ(queue.front().at("event"), "event_5");

    client->flush();
    settle(*client);
    ASSERT_EQ(server.requests().size(), 20u);
    for (const auto& request : server.requests()) {
        EXPECT_EQ(json::parse(request.body).at("events").size(), 50u);
    }
    EXPECT_EQ(json::parse(server.requests().back().body).at("events").back().at("event"), "event_1004");
    EXPECT_FALSE(std::filesystem::exists(folder / "queue.json"));
}

} // namespace
