/*
 * Drives a ContentPreparationCoordinator through scripted coroutines and checks which events it
 * reports and when isPreparing() changes. The fixture turns events into short texts, so a test can
 * compare a whole event list. Work begun with start() halts at a gate; the test opens it with
 * resume() and then calls settle(), which gives the Qt event loop the turns it needs to deliver
 * the outcome. The last test leaves the scripted work aside and sends a real PNG through
 * prepareImage() to a fake image preparer.
 */
#include "App/ContentPreparationCoordinator.h"

#include "AI/ImagePreparing.h"
#include "AIRuntimeKit/AIProviderError.h"
#include "Support/CancellationError.h"
#include "Support/Wakeup.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Event = PreparedContentEvent;

// The image preparer that answers with a fixed text.
class FixedImagePreparer final : public ImagePreparing {
public:
    // The answer has two leading spaces and a trailing newline; the image test expects the text
    // without them, so trimming is covered too.
    QCoro::Task<std::string> prepare(ImagePreparationRequest request, CancellationToken) override
    {
        requests.push_back(std::move(request));
        co_return std::string("  ## Visual description\nA red square.\n");
    }
    std::vector<ImagePreparationRequest> requests;
};

// One scripted preparation: waits until the test opens its gate, then returns its
// content or throws its error; remembers the token it was given.
struct ScriptedPreparation {
    std::shared_ptr<Wakeup> gate = Wakeup::make();
    // Null means success. It is read after the gate has opened, so a test may set it after start()
    // as long as it does so before resume().
    std::exception_ptr error;
    // Empty until the coordinator has called the operation.
    std::optional<CancellationToken> token;

    // The parameters are taken by value because a coroutine copies them into its frame, where they
    // outlive the suspension at the gate.
    static QCoro::Task<PreparedContent> perform(std::shared_ptr<ScriptedPreparation> preparation, std::string text)
    {
        const auto gate = preparation->gate;
        co_await gate->wait();
        if (preparation->error) {
            std::rethrow_exception(preparation->error);
        }
        co_return PreparedContent{
            .text = std::move(text), .skippedFileNames = {}, .contentType = CopiedContentType::text};
    }

    // The closure shares ownership through self, so self must be the very object this is called
    // on, as in start().
    ContentPreparationCoordinator::Operation operation(std::shared_ptr<ScriptedPreparation> self, std::string text)
    {
        // This lambda is no coroutine itself. It passes its captures on as arguments, so the
        // suspended work does not depend on the closure staying alive.
        return [self, text](CancellationToken given) {
            self->token = given;
            return perform(self, text);
        };
    }
};

PreparedContentContext context(std::string application)
{
    return PreparedContentContext{
        .sourceApplication =
            CopySourceApplication{application, application, CopySourceApplication::Resolution::inferredFrontmost},
        .generationMetadata = {},
        .invocationMetadata = {}};
}

// Events as short texts: "preparing A", "ready A: text", "failed A: message".
std::string describe(const Event& event)
{
    return std::visit(
        [](const auto& value) -> std::string {
            using Case = std::decay_t<decltype(value)>;
            // Both dereferences are unchecked; they hold because the contexts used here come from
            // context(), which fills in the application.
            const auto name = *value.context.sourceApplication->bundleIdentifier;
            if constexpr (std::is_same_v<Case, Event::Preparing>) {
                return "preparing " + name;
            } else if constexpr (std::is_same_v<Case, Event::Ready>) {
                return "ready " + name + ": " + value.content.text;
            } else {
                return "failed " + name + ": " + value.message;
            }
        },
        event.value);
}

class ContentPreparationCoordinatorTest : public testing::Test {
protected:
    ContentPreparationCoordinatorTest()
    {
        coordinator.onEvent = [this](const Event& event) { events.push_back(describe(event)); };
    }

    static void settle()
    {
        // One turn may not be enough when a resumed coroutine posts further work. processEvents()
        // does not wait for new events, so work that takes real time needs a running loop, as in
        // the image test.
        for (int turn = 0; turn < 4; ++turn) {
            QCoreApplication::processEvents();
        }
    }

    // The work stays suspended until the caller opens the returned object's gate, which lets a
    // test decide the order in which overlapping preparations end.
    std::shared_ptr<ScriptedPreparation> start(const std::string& name)
    {
        auto preparation = std::make_shared<ScriptedPreparation>();
        coordinator.run(context(name), preparation->operation(preparation, "text of " + name));
        return preparation;
    }

    // Declared before the coordinator, whose service receives it during construction. Members are
    // destroyed in reverse order, so it also outlives the coordinator.
    FixedImagePreparer imagePreparer;
    ContentPreparationCoordinator coordinator{
        FileContentPreparationService(12, 20'971'520, 200'000, imagePreparer, ImagePayloadPreprocessor::standard())};
    std::vector<std::string> events;
};

TEST_F(ContentPreparationCoordinatorTest, ReportsPreparingAtOnceAndTheContentLater)
{
    // Cancelling with nothing running must report no event.
    coordinator.cancel();
    EXPECT_TRUE(events.empty());

    auto preparation = start("A");
    // There is no settle() before this check, so the preparing event has to come from within run()
    // itself.
    EXPECT_EQ(events, std::vector<std::string>{"preparing A"});
    EXPECT_TRUE(coordinator.isPreparing());

    preparation->gate->resume();
    settle();
    EXPECT_EQ(events, (std::vector<std::string>{"preparing A", "ready A: text of A"}));
    EXPECT_FALSE(coordinator.isPreparing());
}

TEST_F(ContentPreparationCoordinatorTest, ANewerPreparationSilencesTheOlderOne)
{
    auto first = start("A");
    // Lets A begin and record its token before B replaces it.
    settle();
    auto second = start("B");
    ASSERT_TRUE(first->token);
    EXPECT_TRUE(first->token->isCancelled());

    // The replaced work ends with an error that would be reported as a failure if A were still
    // current. The list must stay at two entries, and A's end must not clear the preparing state
    // that now belongs to B.
    first->error = std::make_exception_ptr(AIProviderError::unreachable("OpenAI"));
    first->gate->resume();
    settle();
    EXPECT_EQ(events, (std::vector<std::string>{"preparing A", "preparing B"}));
    EXPECT_TRUE(coordinator.isPreparing());

    second->gate->resume();
    settle();
    EXPECT_EQ(events.back(), "ready B: text of B");
    EXPECT_FALSE(coordinator.isPreparing());
}

TEST_F(ContentPreparationCoordinatorTest, CancellingAfterTheWorkEndedButBeforeItsReportDropsTheContent)
{
    auto preparation = start("A");
    settle();
    preparation->gate->resume();
    // No event loop turn runs between opening the gate and cancelling, so the finished work has
    // not been reported yet and its text must be dropped.
    coordinator.cancel();
    settle();
    EXPECT_EQ(events, std::vector<std::string>{"preparing A"});
    EXPECT_FALSE(coordinator.isPreparing());
}

TEST_F(ContentPreparationCoordinatorTest, FailuresAreReportedInTheUsersWordsAndCancellationsNot)
{
    struct Case {
        const char* name;
        std::exception_ptr error;
        std::vector<std::string> events;
    };
    // The two provider errors become a full sentence with the provider's name in it, while the
    // cancellation leaves the list at "preparing A" and still ends the preparation.
    const std::vector<Case> cases{
        {"missing key",
         std::make_exception_ptr(AIProviderError::authenticationRequired("OpenAI")),
         {"preparing A", "failed A: Connect OpenAI in AI Settings before generating a result."}},
        {"provider failure",
         std::make_exception_ptr(AIProviderError::unreachable("Claude")),
         {"preparing A", "failed A: Claude could not be reached. Check the connection and try again."}},
        {"cancellation", std::make_exception_ptr(CancellationError()), {"preparing A"}},
    };
    for (const auto& [name, error, expected] : cases) {
        SCOPED_TRACE(name);
        // The cases share one fixture, so events of the case before would otherwise count towards
        // this one.
        events.clear();
        auto preparation = start("A");
        preparation->error = error;
        preparation->gate->resume();
        settle();
        EXPECT_EQ(events, expected);
        EXPECT_FALSE(coordinator.isPreparing());
    }
}

TEST_F(ContentPreparationCoordinatorTest, WithoutAHandlerAPreparationStillEnds)
{
    // Takes away the fixture's handler. The coordinator has to cope with an empty one and still
    // leave the preparing state.
    coordinator.onEvent = nullptr;
    auto preparation = start("A");
    preparation->gate->resume();
    settle();
    EXPECT_FALSE(coordinator.isPreparing());
}

TEST_F(ContentPreparationCoordinatorTest, APreparationStartedFromTheReportStaysCurrent)
{
    std::shared_ptr<ScriptedPreparation> next;
    coordinator.onEvent = [&](const Event& event) {
        events.push_back(describe(event));
        // Without the check on next, B's own ready event would start yet another preparation. The
        // nested start("B") reports "preparing B" while next is still null, but that event is not
        // Ready and so does not recurse.
        if (std::holds_alternative<Event::Ready>(event.value) && !next) {
            next = start("B");
        }
    };
    auto preparation = start("A");
    preparation->gate->resume();
    settle();
    // B was started from inside A's report, so whatever the coordinator does after the handler
    // returns must not reset the state B has just set.
    EXPECT_EQ(events, (std::vector<std::string>{"preparing A", "ready A: text of A", "preparing B"}));
    EXPECT_TRUE(coordinator.isPreparing());
    // Lets B finish while next, which the handler captures by reference, still exists.
    next->gate->resume();
    settle();
}

TEST_F(ContentPreparationCoordinatorTest, ACopiedImageBecomesTheAIsTextWithoutALabel)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");

    std::optional<PreparedContent> content;
    // Replaces the fixture's handler and keeps ready content alone; after a failure content stays
    // empty and the ASSERT below fails.
    coordinator.onEvent = [&](const Event& event) {
        if (const auto* ready = std::get_if<Event::Ready>(&event.value)) {
            content = ready->content;
        }
    };
    coordinator.prepareImage(png.toStdString(), "image/png", context("A"));
    QEventLoop loop;
    // An upper limit of five seconds, so a preparation that never reports fails the test instead
    // of hanging it.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    QTimer poll;
    // Polling every 5 ms also works when the content arrives before exec() starts; a quit() called
    // from the handler at that point would have no effect.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (content) {
            loop.quit();
        }
    });
    poll.start(5);
    loop.exec();

    ASSERT_TRUE(content);
    EXPECT_EQ(*content, (PreparedContent{.text = "## Visual description\nA red square.",
                                         .skippedFileNames = {},
                                         .contentType = CopiedContentType::image}));
    // Stops the test before the index below could reach into an empty vector.
    ASSERT_EQ(imagePreparer.requests.size(), 1U);
    EXPECT_TRUE(imagePreparer.requests[0].imageDataURL.starts_with("data:image/png;base64,"));
}

} // namespace
