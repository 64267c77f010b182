#include "OrvaneCore/StreamedTextCoalescer.h"
#include "fake/ManualClock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct Publication {
    int at; // milliseconds on the clock
    std::string text;
    bool fromFlush; // false: published inside the call that handed the text over
    bool operator==(const Publication&) const = default;
};

[[maybe_unused]] std::ostream& operator<<(std::ostream& stream, const Publication& publication)
{
    return stream << publication.text << "@" << publication.at << (publication.fromFlush ? " (flush)" : "");
}

enum class Call { ingest, append, finish, cancel, release };

struct Step {
    int at;
    Call call;
    std::string text = {};
};

// A coalescer with an interval of 80 ms on a manual clock, recording what it publishes.
class Timeline {
public:
    Timeline()
    {
        coalescer = std::make_unique<StreamedTextCoalescer>(clock, 80ms, [this](std::string text) {
            published.push_back(Publication{now(), text, !insideCall});
            if (onPublish) {
                onPublish(text);
            }
        });
    }

    ~Timeline()
    {
        // A cancelled sleep ends on the next turn of the event loop, and needs the clock.
        coalescer.reset();
        QCoreApplication::processEvents();
        EXPECT_EQ(clock.sleeperCount(), 0u);
    }

    int now() const
    {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(clock.now().sinceStart).count());
    }

    // Moves the clock millisecond by millisecond up to `end`. In each millisecond the
    // sleeps that are due wake first, then the calls of that moment are made, then the
    // event loop runs the woken flushes: a call at a flush's own moment comes between
    // its wake-up and its run.
    void run(const std::vector<Step>& steps, int end = 400)
    {
        auto next = steps.begin();
        while (true) {
            for (; next != steps.end() && next->at == now(); ++next) {
                perform(*next);
            }
            QCoreApplication::processEvents();
            if (now() >= end) {
                return;
            }
            clock.advance(1ms);
        }
    }

    void perform(const Step& step)
    {
        insideCall = true;
        switch (step.call) {
        case Call::ingest: coalescer->ingest(step.text); break;
        case Call::append: coalescer->append(step.text); break;
        case Call::finish: coalescer->finish(); break;
        case Call::cancel: coalescer->cancel(); break;
        case Call::release: coalescer.reset(); break;
        }
        insideCall = false;
    }

    ManualClock clock;
    std::unique_ptr<StreamedTextCoalescer> coalescer; // on the heap, so a use after release is caught
    std::vector<Publication> published;
    std::function<void(const std::string&)> onPublish;
    bool insideCall = false;
};

std::vector<Step> burstThen(std::vector<Step> more)
{
    std::vector<Step> steps = {{0, Call::ingest, "a"}, {30, Call::ingest, "ab"}, {50, Call::ingest, "abc"}};
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

} // namespace

TEST(StreamedTextCoalescer, PublishesTheNewestTextAtMostOncePerInterval)
{
    using enum Call;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<Publication> expected;
    };
    const Case cases[] = {
        {"a burst: the first at once, the last one interval later, the middle never",
         burstThen({}),
         {{0, "a", false}, {80, "abc", true}}},
        {"a text well after the flush is published at once",
         burstThen({{200, ingest, "abcd"}}),
         {{0, "a", false}, {80, "abc", true}, {200, "abcd", false}}},
        {"a text exactly one interval after the flush is published at once",
         burstThen({{160, ingest, "abcd"}}),
         {{0, "a", false}, {80, "abc", true}, {160, "abcd", false}}},
        {"a text one millisecond short of the interval waits for a flush",
         burstThen({{159, ingest, "abcd"}}),
         {{0, "a", false}, {80, "abc", true}, {160, "abcd", true}}},
        {"texts are not compared: the same text twice is published twice",
         {{0, ingest, "a"}, {100, ingest, "a"}},
         {{0, "a", false}, {100, "a", false}}},
        {"a text arriving as the flush wakes is the one it publishes",
         {{0, ingest, "a"}, {30, ingest, "ab"}, {80, ingest, "abc"}},
         {{0, "a", false}, {80, "abc", true}}},
        {"cancel drops the held text", burstThen({{60, cancel}}), {{0, "a", false}}},
        {"after cancel, a text within the interval waits until one interval after the last publication",
         burstThen({{60, cancel}, {70, ingest, "x"}}),
         {{0, "a", false}, {80, "x", true}}},
        {"cancel after the flush woke, before it ran", burstThen({{80, cancel}}), {{0, "a", false}}},
        {"cancel with nothing held, then a first text: published at once",
         {{0, cancel}, {5, ingest, "a"}},
         {{5, "a", false}}},
        {"finish publishes the held text at once and drops the flush",
         burstThen({{60, finish}}),
         {{0, "a", false}, {60, "abc", false}}},
        {"finish after the flush woke, before it ran",
         burstThen({{80, finish}}),
         {{0, "a", false}, {80, "abc", false}}},
        {"a text after a finish at the moment the flush woke waits for a flush of its own",
         burstThen({{80, finish}, {80, ingest, "x"}}),
         {{0, "a", false}, {80, "abc", false}, {160, "x", true}}},
        {"finish with nothing held publishes nothing",
         {{0, finish}, {10, ingest, "a"}, {20, finish}},
         {{10, "a", false}}},
        {"after finish, a text within the interval waits again",
         burstThen({{60, finish}, {100, ingest, "x"}}),
         {{0, "a", false}, {60, "abc", false}, {140, "x", true}}},
        {"releasing the coalescer drops the flush", burstThen({{60, release}}), {{0, "a", false}}},
        {"releasing it after the flush woke, before it ran", burstThen({{80, release}}), {{0, "a", false}}},
        {"appended pieces grow the text so far",
         {{0, append, "a"}, {30, append, "b"}, {50, append, "c"}},
         {{0, "a", false}, {80, "abc", true}}},
        {"a whole text replaces what was appended, and later pieces grow it",
         {{0, append, "a"}, {100, ingest, "x"}, {120, append, "y"}},
         {{0, "a", false}, {100, "x", false}, {180, "xy", true}}},
        {"cancel keeps the text so far: later pieces grow it",
         {{0, append, "a"}, {30, append, "b"}, {40, cancel}, {100, append, "c"}},
         {{0, "a", false}, {100, "abc", false}}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Timeline timeline;
        timeline.run(testCase.steps);
        EXPECT_EQ(timeline.published, testCase.expected);
    }
}

TEST(StreamedTextCoalescer, HoldsOneFlushHoweverManyTextsArrive)
{
    Timeline timeline;
    timeline.perform({0, Call::ingest, "t"});
    std::string text = "t";
    for (int millisecond = 1; millisecond < 80; ++millisecond) {
        timeline.clock.advance(1ms);
        text += "t";
        timeline.perform({millisecond, Call::ingest, text});
        QCoreApplication::processEvents();
        ASSERT_EQ(timeline.clock.sleeperCount(), 1u);
    }
    timeline.run({}, 80);
    EXPECT_EQ(timeline.published, (std::vector<Publication>{{0, "t", false}, {80, text, true}}));
    EXPECT_EQ(timeline.clock.sleeperCount(), 0u);
}

TEST(StreamedTextCoalescer, PublishCallbackMayCallBackIn)
{
    // Each publication hands over a longer text at once; the coalescer has already
    // recorded the publication, so the new text waits for the next interval.
    Timeline timeline;
    timeline.onPublish = [&](const std::string& text) {
        if (text.size() < 3) {
            timeline.coalescer->ingest(text + "+");
        }
    };
    timeline.run({{0, Call::ingest, "a"}});
    EXPECT_EQ(timeline.published, (std::vector<Publication>{{0, "a", false}, {80, "a+", true}, {160, "a++", true}}));

    Timeline finishing;
    finishing.onPublish = [&](const std::string& text) {
        if (text == "b") {
            finishing.coalescer->ingest("c");
            finishing.coalescer->finish();
        }
    };
    finishing.run({{0, Call::ingest, "a"}, {10, Call::ingest, "b"}});
    EXPECT_EQ(finishing.published, (std::vector<Publication>{{0, "a", false}, {80, "b", true}, {80, "c", true}}));
}
