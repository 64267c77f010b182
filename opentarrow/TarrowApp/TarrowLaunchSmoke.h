#pragma once

class AppCoordinator;

// Self-checks a launched panel application runs when its environment asks: with
// OPENTARROW_SMOKE_TEST=1 the panel goes compact, expanded and compact again and the process
// ends with 0, or 1 when a step does not happen within 20 s; with OPENTARROW_UI_SMOKE_TEST=1
// (and not the first) it is left expanded, and the process ends with 0 once the panel window
// shows, else 1. Any other value, "true" included, runs nothing. Prints nothing; the exit
// status is the report. Main thread only.
namespace TarrowLaunchSmoke {

constexpr double timeLimit = 20.0;

bool runsExitSmokeTest();
bool runsUISmokeTest();
// Either of the two.
bool runsSelfCheck();

// Starts the test the environment asks for on the next event-loop turn; returns at once.
void handleLaunch(AppCoordinator& coordinator);

// Whether a visible top-level window named "opentarrow.panel" is wider than 100 and taller
// than 20 points.
bool verifyPanelWindow();

} // namespace TarrowLaunchSmoke
