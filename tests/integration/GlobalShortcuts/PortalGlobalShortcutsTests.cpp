// The desktop portal's global shortcuts, spoken to a fake portal on the test's own session bus
// (tests/support/with-session-bus.sh): the host registration first, the version, a session made
// with both tokens and answered on the Request path the portal derives, the shortcuts bound
// with their preferred triggers, the keys listed, activations and changes of this session only,
// the person's cancel, and a portal that leaves.
#include "linux/desktop/PortalGlobalShortcuts.h"
#include "linux/desktop/PortalRequest.h"

#include "FakeShortcutsPortal.h"
#include "WaitUntil.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// What the client was told, in order.
struct PortalClientRecord {
    std::vector<std::string> events;
    std::optional<std::uint32_t> version;
    PortalGlobalShortcuts::Triggers bound;
    PortalGlobalShortcuts::Triggers listed;
    std::vector<std::string> activated;
};

class PortalGlobalShortcutsTest : public testing::Test {
protected:
    // A client on a connection of its own, as the program makes it, told into `record`.
    std::unique_ptr<PortalGlobalShortcuts> makeClient(const QString& applicationID = "org.orvane.Orvane")
    {
        const QString name = QStringLiteral("orvane-shortcuts-client-%1").arg(++connections_);
        auto client = std::make_unique<PortalGlobalShortcuts>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, name), applicationID);
        clientName_ = QDBusConnection(name).baseService();
        client->onAvailable = [this](std::uint32_t version) {
            record.events.push_back("available");
            record.version = version;
        };
        client->onUnavailable = [this] { record.events.push_back("unavailable"); };
        client->onBound = [this](const PortalGlobalShortcuts::Triggers& triggers) {
            record.events.push_back("bound");
            record.bound = triggers;
        };
        client->onBindRefused = [this] { record.events.push_back("refused"); };
        client->onTriggersChanged = [this](const PortalGlobalShortcuts::Triggers& triggers) {
            record.events.push_back("triggers");
            record.listed = triggers;
        };
        client->onActivated = [this](const std::string& id) { record.activated.push_back(id); };
        return client;
    }

    static std::vector<PortalGlobalShortcuts::Shortcut> orvaneShortcuts()
    {
        return {{.id = "toggle-panel", .description = "Show Orvane", .preferredTrigger = "CTRL+ALT+space"}};
    }

    bool told(const std::string& event)
    {
        return waitUntil(
            [&] { return std::find(record.events.begin(), record.events.end(), event) != record.events.end(); }, 5000);
    }

    PortalClientRecord record;
    QString clientName_;
    int connections_ = 0;
};

TEST_F(PortalGlobalShortcutsTest, RegistersItselfThenBindsInASessionAnsweredOnTheSpecifiedRequestPaths)
{
    FakeShortcutsPortal portal({.version = 2});
    auto client = makeClient();
    client->start();
    ASSERT_TRUE(told("available"));
    EXPECT_EQ(record.version, 2u);
    EXPECT_EQ(portal.applicationID, "org.orvane.Orvane");
    EXPECT_EQ(portal.members(), (std::vector<QString>{"Register", "Get"})) << "the registration comes first";

    client->bind(orvaneShortcuts());
    ASSERT_TRUE(told("triggers"));
    EXPECT_EQ(portal.members(),
              (std::vector<QString>{"Register", "Get", "CreateSession", "BindShortcuts", "ListShortcuts"}));
    const QVariantMap options = qdbus_cast<QVariantMap>(portal.calls[2].arguments.value(0));
    EXPECT_TRUE(options.contains("handle_token"));
    EXPECT_TRUE(options.contains("session_handle_token"));
    EXPECT_EQ(portal.caller, clientName_);
    ASSERT_EQ(portal.requestPaths.size(), 3u);
    EXPECT_EQ(portal.requestPaths[0], PortalRequest::path(clientName_, options.value("handle_token").toString()));
    EXPECT_TRUE(portal.requestPaths[0].startsWith("/org/freedesktop/portal/desktop/request/"
                                                  + clientName_.mid(1).replace('.', '_') + "/"));
    EXPECT_TRUE(client->hasSession());

    ASSERT_EQ(portal.bound.size(), 1u);
    EXPECT_EQ(portal.bound[0].id, "toggle-panel");
    EXPECT_EQ(portal.bound[0].description, "Show Orvane");
    EXPECT_EQ(portal.bound[0].preferredTrigger, "CTRL+ALT+space");
    EXPECT_EQ(record.bound, (PortalGlobalShortcuts::Triggers{{"toggle-panel", "Ctrl+Alt+Space"}}));
    EXPECT_EQ(record.listed, (PortalGlobalShortcuts::Triggers{{"toggle-panel", "Ctrl+Alt+Space"}}));
    EXPECT_EQ(record.events, (std::vector<std::string>{"available", "bound", "triggers"}));

    // Activations and changes of another session are not this client's.
    portal.activate("toggle-panel", "/org/freedesktop/portal/desktop/session/elsewhere/s1");
    portal.activate("toggle-panel");
    ASSERT_TRUE(waitUntil([&] { return !record.activated.empty(); }, 5000));
    runEventLoopFor(50);
    EXPECT_EQ(record.activated, std::vector<std::string>{"toggle-panel"});

    portal.changeTrigger("toggle-panel", "Meta+Shift+O");
    ASSERT_TRUE(waitUntil([&] { return record.listed.at("toggle-panel") == "Meta+Shift+O"; }, 5000));

    // The desktop's dialog, asked for in the session.
    client->configure();
    ASSERT_TRUE(waitUntil([&] { return portal.count("ConfigureShortcuts") == 1; }, 5000));
    EXPECT_EQ(qvariant_cast<QDBusObjectPath>(portal.calls.back().arguments.value(0)).path(), portal.session);

    // Binding again closes the session first: a session binds once.
    const QString first = portal.session;
    client->bind(orvaneShortcuts());
    ASSERT_TRUE(waitUntil([&] { return portal.count("BindShortcuts") == 2; }, 5000));
    EXPECT_EQ(portal.count("Close"), 1) << "sent before the new session was asked for";
    EXPECT_NE(portal.session, first);
}

// A portal may answer before its method reply reaches the caller: the client listened first.
TEST_F(PortalGlobalShortcutsTest, AResponseBeforeTheReplyIsHeard)
{
    FakeShortcutsPortal portal({.version = 1, .respondBeforeReply = true});
    auto client = makeClient();
    client->start();
    ASSERT_TRUE(told("available"));
    client->bind(orvaneShortcuts());
    EXPECT_TRUE(told("bound"));
    EXPECT_EQ(record.version, 1u);

    // Version 1 has no dialog to ask for.
    client->configure();
    runEventLoopFor(100);
    EXPECT_EQ(portal.count("ConfigureShortcuts"), 0);
}

// A portal without the host registry (xdg-desktop-portal before 1.20, such as Debian 12's 1.16)
// answers the registration with an error, and the client goes on.
TEST_F(PortalGlobalShortcutsTest, APortalWithoutTheRegistryIsUsedAllTheSame)
{
    FakeShortcutsPortal portal({.version = 1, .hasRegistry = false});
    auto client = makeClient();
    client->start();
    ASSERT_TRUE(told("available"));
    EXPECT_EQ(portal.applicationID, "");
    EXPECT_EQ(portal.members(), (std::vector<QString>{"Register", "Get"}));

    // Without an application id nothing is registered.
    record = {};
    auto unnamed = makeClient(QString());
    unnamed->start();
    ASSERT_TRUE(told("available"));
    EXPECT_EQ(portal.members(), (std::vector<QString>{"Register", "Get", "Get"}));
}

TEST_F(PortalGlobalShortcutsTest, ThePersonsCancelRefusesTheBinding)
{
    FakeShortcutsPortal portal({.version = 1, .holdsBind = true});
    auto client = makeClient();
    client->start();
    ASSERT_TRUE(told("available"));
    client->bind(orvaneShortcuts());
    ASSERT_TRUE(waitUntil([&] { return portal.isHoldingBind(); }, 5000));
    runEventLoopFor(50);
    EXPECT_EQ(record.events, std::vector<std::string>{"available"}) << "nothing waits for the person";

    portal.answerBind(1);
    ASSERT_TRUE(told("refused"));
    EXPECT_FALSE(client->hasSession());
    EXPECT_TRUE(waitUntil([&] { return portal.count("Close") == 1; }, 5000))
        << "the session that bound nothing is closed";
}

TEST_F(PortalGlobalShortcutsTest, WithoutThePortalOrItsInterfaceItIsUnavailable)
{
    {
        SCOPED_TRACE("no portal on the bus");
        auto client = makeClient();
        client->start();
        EXPECT_TRUE(told("unavailable"));
    }
    {
        SCOPED_TRACE("a portal whose desktop binds no global shortcuts");
        record = {};
        FakeShortcutsPortal portal({.version = std::nullopt});
        auto client = makeClient();
        client->start();
        EXPECT_TRUE(told("unavailable"));
        EXPECT_EQ(portal.members(), (std::vector<QString>{"Register", "Get"}));
    }
    {
        SCOPED_TRACE("no session bus");
        record = {};
        PortalGlobalShortcuts client(QDBusConnection::connectToBus("unix:path=/nonexistent/orvane-test-bus", "no-bus"),
                                     "org.orvane.Orvane");
        client.onUnavailable = [this] { record.events.push_back("unavailable"); };
        client.start();
        EXPECT_EQ(record.events, std::vector<std::string>{"unavailable"});
    }
}

// The portal's sessions go with it; when it comes back it is asked again.
TEST_F(PortalGlobalShortcutsTest, APortalThatLeavesEndsTheSessionAndIsAskedAgainOnItsReturn)
{
    auto portal = std::make_unique<FakeShortcutsPortal>(FakeShortcutsPortal::Options{.version = 1});
    auto client = makeClient();
    client->start();
    ASSERT_TRUE(told("available"));
    client->bind(orvaneShortcuts());
    ASSERT_TRUE(told("triggers"));

    portal.reset();
    ASSERT_TRUE(told("unavailable"));
    EXPECT_FALSE(client->hasSession());

    record.events.clear();
    portal = std::make_unique<FakeShortcutsPortal>(FakeShortcutsPortal::Options{.version = 1});
    EXPECT_TRUE(told("available"));
}

TEST(PortalRequestPath, IsMadeFromTheUniqueNameAndTheToken)
{
    EXPECT_EQ(PortalRequest::path(":1.42", "orvane7"), "/org/freedesktop/portal/desktop/request/1_42/orvane7");
    EXPECT_NE(PortalRequest::newToken(), PortalRequest::newToken());
}

} // namespace
