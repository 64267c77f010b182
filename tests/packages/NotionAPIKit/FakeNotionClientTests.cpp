/*
 * Checks that held calls of the fake Notion client stay open until they are released, in call
 * order, or cancelled. Three page requests are started, the second is cancelled, and the other two
 * take the queued answers: a page ID, then an error.
 */
#include "FakeNotionClient.h"
#include "RunTask.h"

#include "Support/CancellationError.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// A held call's outcome: the page ID, or "!" and what ended it.
QCoro::Task<> recordFakeOutcome(QCoro::Task<std::string> call, std::string& outcome)
{
    try {
        outcome = co_await std::move(call);
    } catch (const CancellationError&) {
        outcome = "!cancelled";
    } catch (const DescribedError& error) {
        outcome = "!" + error.description();
    }
}

void settleRequests()
{
    // Several passes, since a continuation run in one pass may post events that only a later pass
    // delivers.
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::processEvents();
    }
}

} // namespace

// The plug-in's tests rely on the fake behaving like the real client when held and cancelled.
TEST(FakeNotionClient, HeldCallsEndByReleaseOrCancellation)
{
    FakeNotionClient client;
    client.holdsAnswers = true;
    client.answerWith("page-1");
    // Two answers serve three calls: the cancelled call must not use one up, or the third would
    // not get this failure.
    client.failWith(NotionClientError::server(400, R"({"message":"no access"})"));

    std::string first, second, third;
    CancellationToken cancelled;
    auto firstTask =
        recordFakeOutcome(client.createPage(NotionPageRequest("p", "one", "1"), "key-1", CancellationToken()), first);
    auto secondTask =
        recordFakeOutcome(client.createPage(NotionPageRequest("p", "two", "2"), "key-2", cancelled), second);
    auto thirdTask =
        recordFakeOutcome(client.createPage(NotionPageRequest("p", "three", "3"), "key-3", CancellationToken()), third);
    // ASSERT, because the next lines index calls.
    ASSERT_EQ(client.calls.size(), 3u);
    EXPECT_EQ(client.calls[1].request, NotionPageRequest("p", "two", "2"));
    EXPECT_EQ(client.calls[1].apiKey, "key-2");
    EXPECT_EQ(client.waitingCount(), 3u);

    cancelled.cancel();
    settleRequests();
    EXPECT_EQ(second, "!cancelled");
    EXPECT_EQ(client.waitingCount(), 2u);

    client.releaseNext();
    settleRequests();
    EXPECT_EQ(first, "page-1");
    EXPECT_TRUE(third.empty());
    client.releaseNext();
    // runTask drives the last call to its end, so no settling is needed.
    runTask(std::move(thirdTask));
    EXPECT_EQ(third, "!Notion: no access");
    EXPECT_EQ(client.waitingCount(), 0u);
}
