#pragma once

#include "ManualTime.h"
#include "TarrowAnimation/TarrowFrameClock.h"
#include "UnusedBrowser.h"
#include "Views/OrvaneViewContext.h"
#include "fake/FakePlainTextPasteboard.h"

// A view context on a manual clock: the wall-clock date moves with it, from `startDate`.
struct ViewContextFixture {
    ManualClock clock;
    TarrowFrameClock frameClock{clock};
    FakePlainTextPasteboard pasteboard;
    UnusedBrowser browser;
    Date startDate = Date::fromSecondsSinceReferenceDate(800'000'000);
    OrvaneViewContext context{
        clock,
        frameClock,
        [this] { return startDate.addingSeconds(std::chrono::duration<double>(clock.now().sinceStart).count()); },
        pasteboard,
        browser,
        {}};

    // The views end before the fixture: their cancelled waits resume on the event loop and
    // must finish while the clock still exists.
    ~ViewContextFixture() { runPendingEvents(); }

    void advance(double seconds) { advanceInSteps(clock, seconds); }
};
