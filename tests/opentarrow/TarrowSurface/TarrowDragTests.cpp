/*
 * Checks how dragging files over the panel expands it and what state follows when the drag leaves
 * or drops. Entering opens a drag session that remembers the state to return to; leaving restores
 * that state, while an accepted drop keeps the panel expanded. The tests call the panel's entered,
 * exited and drop methods in the order of a real drag, moving the harness clock between them so
 * the transitions can finish.
 */
#include "TarrowTestHarness.h"

namespace {

// The first name contains an encoded space, which shows that the drop hook receives the URLs still
// encoded.
const std::vector<QUrl> files{QUrl("file:///home/ann/Report%20Q3.pdf"), QUrl("file:///tmp/b.txt")};

} // namespace

TEST_F(TarrowTest, DragOverACompactPanelExpandsItAndLeavingRestoresIt)
{
    open(TarrowState::compact);
    std::vector<bool> inFlight;
    auto subscription = tarrow->isDragInFlightPublisher().sink([&](const bool& value) { inFlight.push_back(value); });

    // Entering is reported repeatedly during one drag. Each call must answer with the copy action,
    // but they all belong to one session.
    for (int move = 0; move < 5; ++move) {
        EXPECT_EQ(tarrow->tarrowPanelDraggingEntered(files), Qt::CopyAction);
    }
    runPending();
    EXPECT_EQ(log, (std::vector<std::string>{"onExpand", "state expanded spring 0.85"}))
        << "one session, one expansion, no intermediate hide";
    // The session holds the state from before the drag, not the expanded state the drag caused;
    // repeated entries must not overwrite it.
    EXPECT_EQ(tarrow->dragSession(), Tarrow::DragSession::active(TarrowState::compact));
    advance(0.5);

    tarrow->tarrowPanelDraggingExited();
    advance(0.5);
    EXPECT_EQ(tarrow->state(), TarrowState::compact);
    EXPECT_EQ(windows.records.size(), 1u) << "on the panel's own screen";
    // The first false is the value delivered on subscribing; the drag itself adds one true and one
    // false.
    EXPECT_EQ(inFlight, (std::vector{false, true, false}));
}

TEST_F(TarrowTest, DragOutcomesByStateAndDrop)
{
    struct Case {
        const char* name;
        TarrowState before;
        // When set, the surface is opened expanded and then hidden, so the drag arrives during the
        // hide. The field before is then not used to open it.
        bool hidingWindow;
        enum { leave, dropTaken, dropRefused, dropWithoutHook } end;
        TarrowState after;
        bool dropAnswer;
    };
    const Case cases[] = {
        {"expanded, leave", TarrowState::expanded, false, Case::leave, TarrowState::expanded, false},
        {"settling hide, leave", TarrowState::hidden, true, Case::leave, TarrowState::hidden, false},
        {"compact, drop taken", TarrowState::compact, false, Case::dropTaken, TarrowState::expanded, true},
        {"compact, drop refused", TarrowState::compact, false, Case::dropRefused, TarrowState::compact, false},
        {"compact, no hook", TarrowState::compact, false, Case::dropWithoutHook, TarrowState::compact, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        make(Options{});
        std::vector<std::string> dropped;
        if (testCase.end != Case::dropWithoutHook) {
            // The answer is worked out once and stored in the hook, while the URLs go to a local
            // of this iteration by reference.
            tarrow->setOnFileDrop([&, answer = testCase.end == Case::dropTaken](const std::vector<std::string>& urls) {
                dropped = urls;
                return answer;
            });
        }
        open(testCase.hidingWindow ? TarrowState::expanded : testCase.before);
        if (testCase.hidingWindow) {
            start(tarrow->hide());
            // Short enough that the hide is still settling when the drag enters.
            advance(0.1);
        }
        tarrow->tarrowPanelDraggingEntered(files);
        advance(0.5);
        // Whatever the starting state, the panel is expanded while the drag is over it.
        EXPECT_EQ(tarrow->state(), TarrowState::expanded);
        if (testCase.end == Case::leave) {
            tarrow->tarrowPanelDraggingExited();
        } else {
            // Without a hook the drop is refused. A refusal leaves the return to the earlier state
            // in place; an accepted drop cancels it, so the exit that follows must not compact the
            // panel.
            EXPECT_EQ(tarrow->tarrowPanelPerformDrop(files), testCase.dropAnswer);
            // The end of the drag operation follows every drop.
            tarrow->tarrowPanelDraggingExited();
        }
        advance(1.0);
        EXPECT_EQ(tarrow->state(), testCase.after);
        EXPECT_FALSE(tarrow->isDragInFlight());
        // The hook sees the files even when it refuses them.
        if (testCase.end == Case::dropTaken || testCase.end == Case::dropRefused) {
            EXPECT_EQ(dropped, (std::vector<std::string>{"file:///home/ann/Report%20Q3.pdf", "file:///tmp/b.txt"}));
        }
    }
}

TEST_F(TarrowTest, ExitWithoutADragChangesNothing)
{
    open(TarrowState::compact);
    // With no session there is no state to restore, so the exit must cause no transition and no
    // hook call.
    tarrow->tarrowPanelDraggingExited();
    advance(0.5);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(tarrow->isDragInFlight());
}

TEST_F(TarrowTest, DragStartLiftsTheCompactDimming)
{
    make(Options{.dimming = TarrowCompactIdleDimming::standard()});
    open(TarrowState::compact);
    advance(10.0);
    ASSERT_DOUBLE_EQ(tarrow->compactContentOpacity(), 0.55);
    std::optional<TarrowAnimation> animation;
    // Later deliveries overwrite earlier ones, so after the drag starts this holds the animation
    // of the change to 1.0.
    auto subscription =
        tarrow->compactContentOpacityPublisher().sink([&](const double&) { animation = TarrowTransaction::current(); });
    tarrow->tarrowPanelDraggingEntered(files);
    EXPECT_DOUBLE_EQ(tarrow->compactContentOpacity(), 1.0);
    EXPECT_EQ(animation, TarrowCompactIdleDimming::standard().restoreAnimation);
}
